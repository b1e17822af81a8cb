#pragma once

#include "digest/Algorithm.h"
#include "platform/LineReader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace batch {

// One line of a digest list, read as md5sum reads it: "HASH  name" and "HASH *name" (md5sum's own),
// "MD5 (name) = HASH" and "MD5(name)= HASH" (BSD tools, `md5sum --tag`, openssl), and "HASH name"
// with one blank (BSD's `md5 -r`). A leading "\" means the name is escaped ("\\", "\n", "\r"). The
// digest comes back in upper case; the name is byte-exact.
struct ListLine
{
    QString digest;
    QString name;
    const digest::Algorithm *algorithm = nullptr; // never empty in an entry
    int digestBytes = 0;
    bool byLength = false; // untagged, and nothing but the digest's length told its algorithm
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

    // Lines of every algorithm of the table, not MD5 alone: a tagged line is its tag's ("SHA256 (f) =
    // …", "BLAKE2b-256 (f) = …"), never another's; an untagged one is `untagged`'s when given (for an
    // algorithm of any length, at the length it has), else the algorithm its length says.
    void readAllAlgorithms(const digest::Algorithm *untagged);

private:
    enum class Untagged { Unknown, Standard, Reversed };
    Untagged m_untagged = Untagged::Unknown;
    bool m_allAlgorithms = false;
    const digest::Algorithm *m_untaggedAlgorithm = nullptr;
};

// One line on its own, as the first line of a list: nothing when it names no file.
[[nodiscard]] std::optional<ListLine> parseListLine(QByteArray line);

// One file that a list names, and where its line came from.
struct ListedFile
{
    QString shownName; // as the list writes it
    QString path; // where it is read: relative to the list's folder
    QString digest; // upper case
    const digest::Algorithm *algorithm = nullptr;
    int digestBytes = 0;
    bool byLength = false; // see ListLine
};

// The files a list names, one at a time as its lines are read, so that memory does not grow with the
// list. Names are found from the list's folder; a list from a pipe has none, and its names are found
// from the current folder, as md5sum finds them.
class ListEntries
{
public:
    // A line longer than any name a system can open is not a list's line; held no further than this.
    static constexpr qsizetype MaxLine = 8 * 1024 + 64;

    // `waits`: see LineReader; a list from a pipe or FIFO may pause, and a reader may give it up.
    [[nodiscard]] static platform::Result<std::unique_ptr<ListEntries>> open(
        const QString &list, platform::LineReader::Waits waits = {});

    // The next file; nothing at the end, or for now when stalled(). `malformed` hears of each line that
    // is not a list's, by number.
    [[nodiscard]] std::optional<ListedFile> next(const std::function<void(qsizetype line)> &malformed = {});
    // Whether the last next() gave nothing only because no line came in time: the list goes on.
    [[nodiscard]] bool stalled() const { return m_reader->stalled(); }

    // Lines of every algorithm, as ListParser::readAllAlgorithms reads them; an untagged line is
    // `given`'s, else that of the list's name (SHA256SUMS, *.sha256…), else its length's.
    void readAllAlgorithms(const QString &list, const digest::Algorithm *given);
    // What the untagged lines were taken as, when not by their length.
    [[nodiscard]] const digest::Algorithm *untaggedAlgorithm() const { return m_untaggedAlgorithm; }

    [[nodiscard]] qsizetype goodLines() const { return m_good; }
    [[nodiscard]] qsizetype malformedLines() const { return m_malformed; }
    // Why the list could not be read to its end, if it could not.
    [[nodiscard]] const platform::Status &failure() const { return m_reader->failure(); }

private:
    explicit ListEntries(std::unique_ptr<platform::LineReader> reader, QString folder);
    std::unique_ptr<platform::LineReader> m_reader;
    QString m_folder;
    ListParser m_parser;
    qsizetype m_lineNumber = 0;
    qsizetype m_good = 0;
    qsizetype m_malformed = 0;
    const digest::Algorithm *m_untaggedAlgorithm = nullptr;
};

} // namespace batch
