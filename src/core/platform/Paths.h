#pragma once

#include <QChar>
#include <QtGlobal>

namespace platform {

// The one path separator used wherever a path is cut or joined: the platform's own.
#ifdef Q_OS_WIN
inline constexpr QChar PathSeparator = u'\\';
#else
inline constexpr QChar PathSeparator = u'/';
#endif

} // namespace platform
