#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cli {

// One line of a digest list as md5sum writes it ("HASH  name", "HASH *name") or as BSD tools and
// `md5sum --tag` write it ("MD5 (name) = HASH"); a leading "\" means the name is escaped ("\\" and
// "\n"). The digest comes back in upper case; the name is byte-exact.
struct ListLine
{
    QString digest;
    QString name;
};

// Nothing when the line is not in either form.
[[nodiscard]] std::optional<ListLine> parseListLine(QByteArray line);

} // namespace cli
