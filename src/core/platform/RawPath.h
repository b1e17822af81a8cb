#pragma once

#include <QByteArray>
#include <QString>

// Names on Linux are bytes, not text. Paths travel through the program as QString, decoded so that
// the way back gives the very same bytes: valid UTF-8 becomes its characters, and every byte that is
// not part of valid UTF-8 becomes one lone surrogate U+DC80..U+DCFF, which valid text never holds.
namespace platform {

[[nodiscard]] QString decodePath(const QByteArray &bytes);
[[nodiscard]] QByteArray encodePath(const QString &path);

// A name as md5sum prints it: its bytes, with "\" and a newline written as "\\" and "\n". `escaped`
// tells the caller that the line must start with "\" for readers to undo it.
[[nodiscard]] QByteArray printableName(const QString &path, bool *escaped = nullptr);

} // namespace platform
