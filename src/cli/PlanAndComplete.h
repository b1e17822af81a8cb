#pragma once

#include "cli/Options.h"

#include "batch/DigestBatch.h"
#include "batch/FileWalk.h"

#include "digest/HashStream.h"
#include "naming/TaggedName.h"
#include "platform/Failure.h"
#include "verdict/Verdict.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>

// What a run over files does with each one: plans it from its name before the read, and completes it
// (prints, and renames when asked) once its digest is known, in the order the files were named.
namespace cli {

using batch::Input;

// Exit statuses; a run ends with the worst of its files.
enum ExitStatus : int { Fine = 0, Mismatch = 1, Failed = 2 };

// What one file's work printed and how it went. Lines are bytes: names are printed as they are.
struct Outcome
{
    QList<QByteArray> out; // results, for standard output
    QList<QByteArray> err; // problems, for standard error
    ExitStatus status = Fine;
    QString renamedTo; // the file's new path, when it was renamed
};

// What is known of a file before its content is read: the pieces of its name, and whether reading
// is needed at all (a name that cannot be tagged or read as tagged is settled without reading).
struct Plan
{
    Input input;
    std::optional<naming::NameParts> parts; // generar
    std::optional<naming::TaggedName> tag; // corroborar, and generar to skip a name already tagged
    std::optional<Outcome> settled; // set when the file needs no reading
    [[nodiscard]] bool needsDigest() const { return !settled.has_value(); }
    [[nodiscard]] const QString &path() const { return input.path; }
};

// Settles what can be settled from the names alone, in the windows' order, one input after the other
// of a run. A run that renames remembers the files it has met, so that a file named twice is worked
// on once; a run that renames nothing remembers nothing.
class Planner
{
public:
    explicit Planner(const Options &options);
    [[nodiscard]] Plan plan(const Input &input);
    // Notes a rename that `plan` led to; gives the lines to add about links met in this run that
    // pointed at the file by its old name and now lead nowhere (links themselves are never changed).
    [[nodiscard]] QList<QByteArray> renamed(const Plan &plan, const QString &newPath);

private:
    using Key = std::pair<quint64, quint64>; // device and inode
    Command m_command;
    bool m_renames;
    verdict::SameFile m_seen; // files met, when the run renames
    std::multimap<Key, QString> m_links; // links met, by the file they lead to
    std::map<Key, QString> m_renamed; // files renamed, by what they were
};

// Finishes one file once its digest is known: prints, and for generar (and corroborar --cambiar)
// renames, after checking that the path still names the file that was read, unchanged. Runs on the
// main thread, one file after the other.
[[nodiscard]] Outcome complete(const Options &options, const Plan &plan, const batch::FileResult &digest);

// The line every problem is reported with.
[[nodiscard]] QByteArray problemLine(const QString &path, const QString &message);

} // namespace cli
