#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cli {

// One line of a digest list, read as md5sum reads it: "HASH  name" and "HASH *name" (md5sum's own),
// "MD5 (name) = HASH" and "MD5(name)= HASH" (BSD tools, `md5sum --tag`, openssl), and "HASH name"
// with one blank (BSD's `md5 -r`). A leading "\" means the name is escaped ("\\", "\n", "\r"). The
// digest comes back in upper case; the name is byte-exact.
struct ListLine
{
    QString digest;
    QString name;
};

// Reads the lines of one list in order. Like md5sum, it does not let a list mix the one-blank form
// with the standard one: whichever comes first decides, so that a name with a leading blank cannot be
// read two ways.
class ListParser
{
public:
    enum class Kind { Entry, Skipped, Malformed };
    struct Parsed
    {
        Kind kind = Kind::Malformed;
        ListLine entry;
    };
    // `line` without its line feed.
    [[nodiscard]] Parsed parse(QByteArray line);

private:
    enum class Untagged { Unknown, Standard, Reversed };
    Untagged m_untagged = Untagged::Unknown;
};

// One line on its own, as the first line of a list: nothing when it names no file.
[[nodiscard]] std::optional<ListLine> parseListLine(QByteArray line);

} // namespace cli
