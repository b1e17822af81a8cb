#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

namespace platform {

// The system's write(), replaceable in tests to fail as a full or read-only disk does.
using WriteCall = std::function<long(int descriptor, const char *data, std::size_t size)>;

// Puts `content` in place of the whole file at `path` (or makes it), so that the file is either as it
// was or entirely the new content: written into a new file beside it, every write checked, synced,
// and only then renamed over it. The new file takes the old one's permissions; on any failure it is
// removed and the old file is left untouched.
[[nodiscard]] Status replaceWholeFile(
    const QString &path, const QByteArray &content, const WriteCall &write = {});

} // namespace platform
