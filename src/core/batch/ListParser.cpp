/*
 * Reads digest lists line by line and turns each line into a file name, a digest and its
 * algorithm. ListParser::parse sorts every line into an entry, a skipped line or a malformed one,
 * and keeps state from line to line: which untagged form the list uses, and whether algorithms
 * other than MD5 are read. ListEntries takes lines from a LineReader and passes them, in order, to
 * its one parser. It counts good and malformed lines and finds relative names from the list's
 * folder. parseListLine starts a fresh parser on each call, so no form is carried over between
 * calls.
 */
#include "batch/ListParser.h"

#include "naming/TaggedName.h"
#include "platform/RawPath.h"

#include <algorithm>

namespace batch {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Gives nothing for a lone backslash at the end and for any escape other than "\\", "\n" and "\r",
// so the whole line counts as malformed.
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

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "TAG (name) = HASH" or "TAG(name)= HASH", the tag `tagSize` bytes long: the name runs to the last ")".
bool splitTagged(const QByteArray &line, qsizetype tagSize, QByteArray &digest, QByteArray &name)
{
    // i starts just after the tag, and one space may follow it. Because the name runs to the last
    // ")", "MD5 (a)b) = X" gives the name "a)b".
    qsizetype i = tagSize;
    if (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] != '(')
        return false;
    const qsizetype open = i + 1;
    const qsizetype close = line.lastIndexOf(')');
    if (close < open)
        return false;
    name = line.mid(open, close - open);
    i = close + 1;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] != '=')
        return false;
    ++i;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    digest = line.mid(i);
    return true;
}

} // namespace

ListParser::Parsed ListParser::parse(QByteArray line)
{
    // The kind starts as Malformed, so each bare early return below reports the line as malformed.
    Parsed parsed;
    // Comments start in the first column, as md5sum has them.
    if (line.startsWith('#')) {
        parsed.kind = Kind::Skipped;
        return parsed;
    }
    if (line.endsWith('\r'))
        line.chop(1); // a list that went through a Windows mail
    if (line.isEmpty()) {
        parsed.kind = Kind::Skipped;
        return parsed;
    }
    // A name cannot hold a NUL byte: whatever follows one would be read as another file.
    if (line.contains('\0'))
        return parsed;
    // Leading blanks are stripped before the escape mark is looked for.
    qsizetype start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    line = line.mid(start);
    const bool escaped = line.startsWith('\\');
    if (escaped)
        line = line.mid(1);

    QByteArray digest;
    QByteArray name;
    qsizetype tagSize = 0;
    // The tag runs to the first space or "(". A line that is one word with neither has no tag and
    // is tried as untagged.
    while (tagSize < line.size() && line[tagSize] != ' ' && line[tagSize] != '(')
        ++tagSize;
    const auto tag
        = tagSize < line.size() ? digest::algorithmOfTag(QByteArrayView(line).first(tagSize)) : std::nullopt;
    const digest::Algorithm *algorithm = nullptr;
    int bytes = 0;
    bool byLength = false;
    if (tag) {
        if (!splitTagged(line, tagSize, digest, name))
            return parsed;
        algorithm = tag->algorithm;
        bytes = tag->bytes;
    } else {
        qsizetype hex = 0;
        while (hex < line.size() && isHex(line[hex]))
            ++hex;
        // The hex run must have an even length, be followed by a blank, and leave at least one
        // more byte. For example, a 32-digit run followed by "  f" passes with bytes = 16.
        if (line.size() < hex + 2 || !isBlank(line.at(hex)) || hex % 2 != 0)
            return parsed;
        bytes = int(hex / 2);
        // MD5 is used unless readAllAlgorithms was called. After that call, the given untagged
        // algorithm is used, else the one the digest's length names; only that last case sets
        // byLength.
        if (!m_allAlgorithms) {
            algorithm = &digest::md5();
        } else if (m_untaggedAlgorithm) {
            algorithm = m_untaggedAlgorithm;
        } else {
            algorithm = digest::algorithmOfLength(hex);
            byLength = true;
        }
        // A line that is not one does not decide which form the list uses.
        if (!algorithm || !algorithm->takesLength(bytes))
            return parsed;
        digest = line.left(hex);
        qsizetype i = hex + 1;
        // In the standard form the mark (" " or "*") comes second and a name byte must follow it.
        // Once a list is Reversed, that mark stays in the name, so a name may start with a blank.
        const bool standardMark = line.size() - i > 1 && (line.at(i) == ' ' || line.at(i) == '*');
        if (!standardMark) {
            if (m_untagged == Untagged::Standard)
                return parsed;
            m_untagged = Untagged::Reversed;
        } else if (m_untagged != Untagged::Reversed) {
            m_untagged = Untagged::Standard;
            ++i;
        }
        name = line.mid(i);
    }
    // For tagged lines, the digest must have the tag's length in hex digits. In MD5-only mode, a
    // line of any other algorithm is malformed.
    if ((!m_allAlgorithms && !algorithm->isMd5()) || digest.size() != 2 * bytes
        || !std::all_of(digest.begin(), digest.end(), isHex) || name.isEmpty())
        return parsed;
    if (escaped) {
        const auto plain = unescape(name);
        if (!plain)
            return parsed;
        name = *plain;
    }
    parsed.kind = Kind::Entry;
    parsed.entry = ListLine { QString::fromLatin1(digest).toUpper(), platform::decodePath(name), algorithm,
        bytes, byLength };
    return parsed;
}

void ListParser::readAllAlgorithms(const digest::Algorithm *untagged)
{
    m_allAlgorithms = true;
    m_untaggedAlgorithm = untagged;
}

// Each call uses a new parser, so the one line is not judged by any earlier line's form.
std::optional<ListLine> parseListLine(QByteArray line)
{
    ListParser parser;
    const auto parsed = parser.parse(std::move(line));
    if (parsed.kind != ListParser::Kind::Entry)
        return std::nullopt;
    return parsed.entry;
}

ListEntries::ListEntries(std::unique_ptr<platform::LineReader> reader, QString folder)
    : m_reader(std::move(reader))
    , m_folder(std::move(folder))
{ }

platform::Result<std::unique_ptr<ListEntries>> ListEntries::open(
    const QString &list, platform::LineReader::Waits waits)
{
    auto opened = platform::LineReader::open(list, std::move(waits));
    if (!opened)
        return opened.failure();
    // Only a list read from a file has a folder. A pipe's names stay as written, so they are found
    // from the current folder.
    const QString folder = opened.value()->isFile() ? naming::folderPartOf(list) : QString();
    return std::unique_ptr<ListEntries>(new ListEntries(std::move(opened.value()), folder));
}

std::optional<ListedFile> ListEntries::next(const std::function<void(qsizetype line)> &malformed)
{
    for (;;) {
        auto line = m_reader->next(MaxLine);
        if (!line)
            return std::nullopt;
        ++m_lineNumber;
        // An overlong line is never parsed. The default Parsed counts it as malformed.
        const auto parsed = line->tooLong ? ListParser::Parsed {} : m_parser.parse(std::move(line->bytes));
        if (parsed.kind == ListParser::Kind::Skipped)
            continue;
        if (parsed.kind == ListParser::Kind::Malformed) {
            ++m_malformed;
            if (malformed)
                malformed(m_lineNumber);
            continue;
        }
        ++m_good;
        const QString &name = parsed.entry.name;
        // Absolute names are used as written; all other names are put after the list's folder.
        const bool absolute = name.startsWith(u'/');
        return ListedFile { name, absolute ? name : m_folder + name, parsed.entry.digest,
            parsed.entry.algorithm, parsed.entry.digestBytes, parsed.entry.byLength };
    }
}

void ListEntries::readAllAlgorithms(const QString &list, const digest::Algorithm *given)
{
    // The untagged algorithm may still end up null. In that case the parser takes the algorithm
    // from each digest's length.
    m_untaggedAlgorithm = given ? given : digest::algorithmOfListName(naming::fileNameOf(list));
    m_parser.readAllAlgorithms(m_untaggedAlgorithm);
}

} // namespace batch
