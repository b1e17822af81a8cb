#pragma once

#include "digest/Algorithm.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "platform/HashedData.h"
#include "platform/OpenedFile.h"

#include <QIODevice>
#include <QString>

#include <atomic>
#include <memory>

namespace digest {

// Size of one read; memory use stays at this whatever the file's size.
inline constexpr qint64 ChunkSize = qint64(1) << 20;

// What a read may report as it goes and what may stop it; both optional.
struct ReadWatch
{
    std::atomic<qint64> *bytesRead = nullptr; // each chunk's size is added as it is read
    const std::atomic<bool> *stop = nullptr; // set from another thread: the read ends with 'cancelled'
};

// A hashing object set to MD5; raises what the factory raises (429 when the component cannot be had).
[[nodiscard]] std::unique_ptr<platform::HashedData> newMd5(
    const platform::HashedDataFactory &createHashedData);

// The end of a read: the file kept its size and times since it was opened, and the `total` bytes read
// are all it holds (on file systems whose sizes mean nothing, its times alone); otherwise the file
// changed while it was read. A file under a read lease must have kept it.
[[nodiscard]] platform::Status checkReadEnd(const platform::OpenedFile &file, qint64 total);

// The failure a stopped read gives.
[[nodiscard]] platform::Failure cancelled();

// The one streaming routine: reads an open file from its start to its end in chunks, hands each to
// `hashed`, and checks that the file kept its size and times while it was read, so that the digest is
// of content the file really held. Touches no shared state, so files may be read on several threads.
[[nodiscard]] platform::Status hashOpenedFile(
    const platform::OpenedFile &file, platform::HashedData &hashed, const ReadWatch &watch = {});

// As hashOpenedFile, with the next chunk read on a second thread while this one hashes the last, so that
// a lone large file costs the longer of the two rather than their sum. Reads as hashOpenedFile does
// when no thread can be started.
[[nodiscard]] platform::Status hashOpenedFileOverlapped(
    const platform::OpenedFile &file, platform::HashedData &hashed, const ReadWatch &watch = {});

enum class Reading { OneThread, Overlapped };

// A digest and the file it was taken from, still open, for a caller that renames it afterwards.
struct FileDigest
{
    QString digest;
    std::unique_ptr<platform::OpenedFile> file;
};

// Opens a regular file, digests it, and hands both back: for front ends that do not use file numbers.
// `lease`: a read lease is taken before the read (for a file whose name may change after it).
[[nodiscard]] platform::Result<FileDigest> digestFile(const QString &path,
    const platform::HashedDataFactory &createHashedData, const ReadWatch &watch = {},
    Reading reading = Reading::OneThread, const platform::FileIdentity *lookedAt = nullptr,
    const platform::Below *below = nullptr, bool lease = false);

// As digestFile, with a hasher of the table's: `length` bytes of `algorithm`'s digest, in upper-case
// hexadecimal digits.
[[nodiscard]] platform::Result<FileDigest> digestFileWith(const QString &path, const Algorithm &algorithm,
    int length, const ReadWatch &watch = {}, Reading reading = Reading::OneThread,
    const platform::FileIdentity *lookedAt = nullptr, const platform::Below *below = nullptr);

// The failure when an algorithm's library cannot be had.
[[nodiscard]] platform::Failure noHasher(const Algorithm &algorithm);

} // namespace digest
