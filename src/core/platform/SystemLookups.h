#pragma once

#include <QString>

#include <functional>

namespace platform {

// The two system questions the shared module asks, with the calling shape of the ANSI Windows calls:
// the answer is written into `buffer` (a NUL after it when it fits) and the count of characters
// written is returned, 0 when the system has nothing to give. Text arguments are passed as the
// caller's own variables because the ANSI call hands them back in their code-page form.
using WindowsDirectoryLookup = std::function<int(QString &buffer, int size)>;
using ShortPathLookup = std::function<int(QString &longPath, QString &buffer, int size)>;

// The system's Windows folder. There is none on Linux: always 0, buffer untouched.
int GetWindowsDirectoryA(QString &buffer, int size);

// The short (8.3) form of `longPath`. Linux has no short names: always 0, buffer untouched.
int GetShortPathNameA(QString &longPath, QString &buffer, int size);

} // namespace platform
