/*
 * Converts between a file name's raw bytes and the QString form the program carries, and derives
 * from either form what is printed or shown. appendDecodedPath walks the bytes with validSequence:
 * valid UTF-8 becomes characters, and any other byte becomes one unit, EscapeBase plus that byte.
 * encodePath undoes this unit by unit, so decodePath followed by encodePath gives back the input
 * bytes. printableName, PathBytes and visibleOnTerminal each build on one of the two, after a
 * shortcut for plain ASCII.
 */
#include "platform/RawPath.h"

#include <algorithm>
#include <climits>

#include <unistd.h>

namespace platform {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence that starts at `i`, and its code point; 0 when the bytes there
// are not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
int validSequence(QByteArrayView bytes, qsizetype i, char32_t &codePoint)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    // The lead byte fixes the length and the smallest code point that length may carry. 0xC0,
    // 0xC1, 0xF5 and above, and continuation bytes 0x80..0xBF met as a lead, all fail.
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end fails here; its lead is escaped, and so is each of its
    // continuation bytes after it.
    if (i + length > bytes.size())
        return 0;
    // Each continuation byte must be 10xxxxxx and adds six bits: C3 A9 starts at 0x03, then (0x03
    // << 6) | 0x29 = 0xE9.
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, under the three-byte minimum 0x800, so the overlong form is rejected.
    // ED A0 80 decodes to 0xD800 and is rejected as a surrogate.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

void appendDecodedPath(QString &to, QByteArrayView bytes)
{
    // Most names are plain ASCII, which reads the same every way.
    if (std::all_of(
            bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Latin-1 and UTF-8 agree below 0x80, so the bytes go in directly without the validity
        // walk.
        to.append(QLatin1StringView(bytes.data(), bytes.size()));
        return;
    }
    to.reserve(to.size() + bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const int length = validSequence(bytes, i, codePoint);
        if (length == 0) {
            // A lone 0xFF becomes U+DCFF. The walk resumes at the very next byte, so valid text
            // right after a bad byte is still decoded.
            to.append(QChar(char16_t(EscapeBase + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        if (codePoint >= 0x10000) {
            // Above U+FFFF a surrogate pair is written: U+1F600 gives v = 0xF600, then high 0xD800
            // + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
            const char32_t v = codePoint - 0x10000;
            to.append(QChar(char16_t(0xD800 + (v >> 10))));
            to.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
        } else {
            to.append(QChar(char16_t(codePoint)));
        }
        i += length;
    }
}

QString decodePath(const QByteArray &bytes)
{
    QString path;
    appendDecodedPath(path, bytes);
    return path;
}

QByteArray encodePath(const QString &path)
{
    // Without surrogates there is nothing of ours to undo: Qt's own UTF-8 is the same bytes.
    if (std::none_of(path.begin(), path.end(), [](QChar c) { return c.isSurrogate(); }))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = path.at(i).unicode();
        char32_t codePoint = unit;
        // A valid pair is joined first and its low half skipped, so a low surrogate that belongs
        // to a pair is never taken for an escaped byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            codePoint = QChar::surrogateToUcs4(unit, path.at(i + 1).unicode());
            ++i;
        } else if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            // A byte that was not UTF-8 goes back as itself.
            bytes.append(char(unit - EscapeBase));
            continue;
        }
        // Standard UTF-8 by size; U+1F600 gives F0 9F 98 80.
        if (codePoint < 0x80) {
            bytes.append(char(codePoint));
        } else if (codePoint < 0x800) {
            bytes.append(char(0xC0 | (codePoint >> 6)));
            bytes.append(char(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            bytes.append(char(0xE0 | (codePoint >> 12)));
            bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.append(char(0x80 | (codePoint & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (codePoint >> 18)));
            bytes.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.append(char(0x80 | (codePoint & 0x3F)));
        }
    }
    return bytes;
}

bool appendPrintableName(QByteArray &line, const QString &path)
{
    // Only the part appended from here on is scanned and escaped; what `line` held before is left
    // as it was.
    const qsizetype start = line.size();
    // Plain ASCII, as most names are, goes in as it is; anything else through encodePath.
    const bool ascii = std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // Resizing once and writing through the pointer avoids growing the array one character at
        // a time.
        line.resize(start + path.size());
        char *at = line.data() + start;
        for (const QChar c : path)
            *at++ = char(c.unicode());
    } else {
        line.append(encodePath(path));
    }
    const auto special = [](char c) { return c == '\\' || c == '\n' || c == '\r'; };
    if (std::none_of(line.cbegin() + start, line.cend(), special))
        return false;
    // The appended part is copied before it is cut off, because the escaped form is longer. A name
    // of a, line feed, b becomes the four bytes a, backslash, n, b, and true is returned.
    const QByteArray bytes = line.sliced(start);
    line.truncate(start);
    for (const char c : bytes) {
        if (c == '\\')
            line.append("\\\\");
        else if (c == '\n')
            line.append("\\n");
        else if (c == '\r')
            line.append("\\r");
        else
            line.append(c);
    }
    return true;
}

QByteArray printableName(const QString &path, bool *escaped)
{
    QByteArray line;
    const bool needs = appendPrintableName(line, path);
    if (escaped)
        *escaped = needs;
    return line;
}

PathBytes::PathBytes(const QString &path)
{
    const bool ascii = std::all_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x80; });
    // The length must stay below the buffer size, to leave room for the terminating NUL. An ASCII
    // path that holds a NUL takes the long way, so that it is emptied below.
    if (ascii && path.size() < qsizetype(sizeof m_small) && !path.contains(QChar(u'\0'))) {
        char *at = m_small;
        for (const QChar c : path)
            *at++ = char(c.unicode());
        *at = '\0';
        m_size = path.size();
        // m_data points into this object's own buffer, which is why copying is not allowed.
        m_data = m_small;
        return;
    }
    m_large = encodePath(path);
    // No name holds a NUL byte: cut there, the path would name another file. An empty path names none.
    if (m_large.contains('\0'))
        m_large.clear();
    m_size = m_large.size();
    // QByteArray keeps its data NUL-terminated, so data() can go straight to a system call.
    m_data = m_large.constData();
}

QByteArray visibleOnTerminal(const QByteArray &line)
{
    const auto isPlain = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    };
    if (std::all_of(line.begin(), line.end(), isPlain))
        return line;
    const auto hex = [](QByteArray &out, unsigned char u) {
        static const char digits[] = "0123456789ABCDEF";
        out.append("\\x");
        out.append(digits[u >> 4]);
        out.append(digits[u & 15]);
    };
    QByteArray out;
    out.reserve(line.size() + 16);
    // Decoded as paths are, so that what is not UTF-8 shows up as a lone surrogate.
    const QString text = decodePath(line);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Escaped bytes are shown as the original byte, so a lone 0xFF prints as \xFF.
        if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            hex(out, static_cast<unsigned char>(unit - EscapeBase));
        } else if (unit < 0x20 || unit == 0x7F) {
            hex(out, static_cast<unsigned char>(unit));
        } else if (unit >= 0x80 && unit < 0xA0) {
            // C1 controls: their UTF-8 bytes, shown.
            hex(out, static_cast<unsigned char>(0xC0 | (unit >> 6)));
            // U+0085 gives 0xC0 | 0x02 = 0xC2 and 0x80 | 0x05 = 0x85, shown as \xC2\x85.
            hex(out, static_cast<unsigned char>(0x80 | (unit & 0x3F)));
        } else {
            // Any other character, or a whole surrogate pair, is written back as its own UTF-8
            // bytes through encodePath.
            qsizetype length = 1;
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
                && QChar::isLowSurrogate(text.at(i + 1).unicode()))
                length = 2;
            out.append(encodePath(text.mid(i, length)));
            i += length - 1;
        }
    }
    return out;
}

QString absolutePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return path;
    char buffer[PATH_MAX];
    // When the current folder cannot be read, for example because its name does not fit in
    // PATH_MAX, the relative path is returned as given.
    if (!::getcwd(buffer, sizeof buffer))
        return path;
    // Decoded like any path, so that a folder name that is not UTF-8 keeps its bytes.
    const QString folder = decodePath(QByteArray(buffer));
    // A folder that already ends in a slash, such as the root, gets no second one.
    return folder.endsWith(u'/') ? folder + path : folder + u'/' + path;
}

} // namespace platform
