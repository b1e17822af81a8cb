#pragma once

#include <QByteArray>
#include <QString>

// Names on Linux are bytes, not text. Paths travel through the program as QString, decoded so that
// the way back gives the very same bytes: valid UTF-8 becomes its characters, and every byte that is
// not part of valid UTF-8 becomes one lone surrogate U+DC80..U+DCFF, which valid text never holds.
namespace platform {

[[nodiscard]] QString decodePath(const QByteArray &bytes);
// The same, added at the end of `to`.
void appendDecodedPath(QString &to, QByteArrayView bytes);
[[nodiscard]] QByteArray encodePath(const QString &path);

// A name as md5sum prints it: its bytes, with "\", a line feed and a carriage return written as "\\",
// "\n" and "\r". `escaped` tells the caller that the line must start with "\" for readers to undo it.
[[nodiscard]] QByteArray printableName(const QString &path, bool *escaped = nullptr);
// The same, added at the end of `line`; whether the name had to be escaped.
bool appendPrintableName(QByteArray &line, const QString &path);

// `path` from the current folder when it is relative, byte-exact (the current folder's name may not be
// UTF-8 either).
[[nodiscard]] QString absolutePath(const QString &path);

// A path's bytes for a system call, NUL-terminated: the same as encodePath, kept on the stack when the
// path is short plain ASCII, as most are, since files are opened one after another by the thousand.
// A path with a NUL byte gives the empty path, which no call finds.
class PathBytes
{
public:
    explicit PathBytes(const QString &path);
    PathBytes(const PathBytes &) = delete;
    PathBytes &operator=(const PathBytes &) = delete;
    [[nodiscard]] const char *data() const { return m_data; }
    [[nodiscard]] qsizetype size() const { return m_size; }

private:
    char m_small[256];
    QByteArray m_large;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
};

// A line made safe to show on a terminal: control characters (C0, DEL and C1) and bytes that are not
// UTF-8 are written as "\xHH", so that no name can move the cursor, recolour or rewrite the screen.
// The rest of the text is left as it is.
[[nodiscard]] QByteArray visibleOnTerminal(const QByteArray &line);

} // namespace platform
