#include "platform/SystemLookups.h"

#ifdef Q_OS_WIN
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

// The ANSI calls see the texts as bytes of the system code page and hand them back converted.
int GetWindowsDirectoryA(QString &buffer, int size)
{
    QByteArray bytes = buffer.toLocal8Bit();
    const UINT count = ::GetWindowsDirectoryA(bytes.data(), UINT(qMin<qsizetype>(size, bytes.size())));
    buffer = QString::fromLocal8Bit(bytes);
    return int(count);
}

int GetShortPathNameA(QString &longPath, QString &buffer, int size)
{
    const QByteArray path = longPath.toLocal8Bit();
    QByteArray bytes = buffer.toLocal8Bit();
    const DWORD count
        = ::GetShortPathNameA(path.constData(), bytes.data(), DWORD(qMin<qsizetype>(size, bytes.size())));
    longPath = QString::fromLocal8Bit(path);
    buffer = QString::fromLocal8Bit(bytes);
    return int(count);
}

#else

// No Windows folder here: the answer the Windows call gives when it has nothing.
int GetWindowsDirectoryA(QString &, int)
{
    return 0;
}

// No short names here. The system code page is taken as UTF-8, where every character comes back as it
// went, so the caller's path needs no rewriting.
int GetShortPathNameA(QString &, QString &, int)
{
    return 0;
}

#endif

} // namespace platform
