/*
 * Turns one line of a digest list into an upper-case digest and a name, or nothing when the line
 * is not a list entry. Two forms are told apart by how the line starts: "MD5 (name) = HASH", or a
 * 32-character digest followed by a blank and then a blank or "*" before the name. A leading "\"
 * marks an escaped name, which the local unescape helper decodes only after the form has been
 * read.
 */
#include "cli/CheckList.h"

#include "naming/TaggedName.h"
#include "platform/RawPath.h"

namespace cli {

namespace {

// Only "\\", "\n" and "\r" are recognised. Any other escape, or a lone "\" at the very end, makes
// the whole line unreadable.
std::optional<QByteArray> unescape(const QByteArray &name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            out.append(name[i]);
            continue;
        }
        if (++i >= name.size())
            return std::nullopt;
        if (name[i] == '\\')
            out.append('\\');
        else if (name[i] == 'n')
            out.append('\n');
        else if (name[i] == 'r')
            out.append('\r');
        else
            return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<ListLine> parseListLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1); // a list that went through a Windows mail
    qsizetype start = 0;
    // Blanks and tabs before the entry are dropped before the escape mark and the form are looked
    // for.
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    line = line.mid(start);
    const bool escaped = line.startsWith('\\');
    if (escaped)
        line = line.mid(1);

    QByteArray digest;
    QByteArray name;
    if (line.startsWith("MD5 (")) {
        // The last ") = " is used, so a name that contains ") = " keeps it. Anything below 5 means
        // the separator is missing. "MD5 () = X" gives 5 and an empty name, which is rejected
        // further down.
        const qsizetype close = line.lastIndexOf(") = ");
        if (close < 5)
            return std::nullopt;
        name = line.mid(5, close - 5);
        digest = line.mid(close + 4);
    } else {
        // The digest is 32 characters, then a blank, then a blank or "*", then at least one name
        // byte: 35 bytes at the least.
        if (line.size() < 35 || line.at(32) != ' ' || (line.at(33) != ' ' && line.at(33) != '*'))
            return std::nullopt;
        digest = line.left(32);
        name = line.mid(34);
    }
    if (!naming::isDigestText(QString::fromLatin1(digest)) || name.isEmpty())
        return std::nullopt;
    if (escaped) {
        const auto plain = unescape(name);
        if (!plain)
            return std::nullopt;
        name = *plain;
    }
    // The name's bytes go through decodePath, so they stay byte-exact.
    return ListLine { QString::fromLatin1(digest).toUpper(), platform::decodePath(name) };
}

} // namespace cli
