#pragma once

#include "platform/HashedData.h"

#include <QIODevice>
#include <QString>

#include <atomic>

namespace digest {

// Size of one read; memory use stays at this whatever the file's size.
inline constexpr qint64 ChunkSize = qint64(1) << 20;

// Reads an open file from its current position to its end in chunks and hands each chunk to `hashed`,
// adding each chunk's size to `bytesRead` when given (for a progress line). Touches no shared state of
// its own, so separate files may be digested from several threads at once.
void hashStream(QIODevice &file, platform::HashedData &hashed, std::atomic<qint64> *bytesRead = nullptr);

// Digest text of a regular file, without the file-number table: for front ends that work on many files.
[[nodiscard]] QString digestOfFile(const QString &path, const platform::HashedDataFactory &createHashedData,
    std::atomic<qint64> *bytesRead = nullptr);

} // namespace digest
