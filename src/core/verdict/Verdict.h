#pragma once

#include "platform/Failure.h"
#include "platform/FileIdentity.h"
#include "platform/SystemErrors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

namespace batch {
struct Input;
}
namespace digest {
struct Algorithm;
}

// What became of a file, decided and worded once for both front ends: the command line lays it out as
// lines, the many-files window as a row. Plain values in, plain values out; nothing here touches a file.
namespace verdict {

enum class State {
    Correct, // the tag is the content's digest, letter case aside
    Different, // the tag is another digest
    Untagged, // nothing to compare the digest with
    Changed, // another program changed the file, or was writing it, while it was read: no digest
    Error, // the file could not be read
    Unread, // the read was stopped before it was over; nothing went wrong with the file
};

// How a tag that equals the digest but for letter case is written.
enum class LetterCase { Same, Lower, Mixed };

struct Outcome
{
    State state = State::Untagged;
    QString tag; // what the name or the list says the digest is; empty when nothing
    QString digest; // of the content, upper case; empty when it was not had
    LetterCase letterCase = LetterCase::Same; // of the tag, when the state is Correct
    QString reason; // when there is no digest (Changed, Error, Unread): why, in the system's words

    [[nodiscard]] bool failed() const { return state == State::Changed || state == State::Error; }
};

// The outcome of a read that gave `digest` (upper case) or `failure`, against `tag` (empty: none).
[[nodiscard]] Outcome judge(const QString &tag, const QString &digest, const platform::Status &failure);

// What a correct tag's letter case adds: "en minúsculas", "en mayúsculas y minúsculas"; empty when the
// tag is written as the digest is.
[[nodiscard]] QString caseNote(LetterCase letterCase);

// What a list's tag that is not the digest adds, since the list is not on view: "en la lista <tag>".
[[nodiscard]] QString listedTagNote(const QString &tag);

// A failure in words: the system's own reason, or the fixed text of a failure that did not come from
// the system (a stand-in's, a cancelled read).
[[nodiscard]] QString failureText(const platform::Failure &failure);

// Why a file met by a walk, or named, cannot be worked on at all; nothing when nothing stops it yet.
[[nodiscard]] std::optional<QString> walkProblem(const batch::Input &input);
// Why it is not opened: a link met inside a walk could lead out of the tree, and a pipe, socket or
// device is refused unopened. A missing file is left to its open, whose failure says why.
[[nodiscard]] std::optional<QString> notOpened(const batch::Input &input);

// A rename that could not be done, in the system's words with what only this program knows: the name
// that was taken, and that neither file was touched; the length of a name too long.
[[nodiscard]] QString renameFailureReason(const platform::Failure &failure, const QString &newPath);
// The same, as a file's rename to `newPath` says it: "no se renombró: ...".
[[nodiscard]] QString renameFailureText(const platform::Failure &failure, const QString &newPath);
// A rename undone that could not be: "No se pudo deshacer: ...", the old name being `oldPath`.
[[nodiscard]] QString undoFailureText(const platform::Failure &failure, const QString &oldPath);

// The files of one run that renames, by what they are (device and inode), with the name each was first
// met by: a file reached by two names is worked on once.
class SameFile
{
public:
    // The name the file was noted by, when it was.
    [[nodiscard]] std::optional<QString> earlier(const platform::FileIdentity &file) const;
    void note(const platform::FileIdentity &file, const QString &name);
    void forget(const platform::FileIdentity &file);

private:
    using Key = std::pair<quint64, quint64>;
    std::map<Key, QString> m_met;
};

// A file already worked on under another name: "es el mismo archivo que «otro», ya renombrado".
[[nodiscard]] QString sameFileNote(const QString &earlier);

// A line of names as md5sum writes them: a name with "\", line feed or carriage return escaped, and
// the whole line then marked with a leading "\". `between[i]` follows `names[i]`.
[[nodiscard]] QByteArray resultLine(QByteArrayView before, std::initializer_list<QString> names,
    std::initializer_list<QByteArrayView> between);

// How a file's line in a list is written: "hex  name" as md5sum, sha256sum and b2sum write it, or
// tagged, "SHA256 (name) = hex", as they write it with --tag.
enum class LineForm { Plain, Tagged };
// A file's list line for its digest of `algorithm` (nothing: MD5), named `name`.
[[nodiscard]] QByteArray md5sumLine(const digest::Algorithm *algorithm, QStringView digest,
    const QString &name, LineForm form, bool lowerCase);

// What keeps a list from being checked, or checked whole. Each is said of the list by its name.
struct ListEnd
{
    platform::Status failure; // the list could not be read to its end
    qsizetype goodLines = 0;
    qsizetype checked = 0; // files checked, those left out as missing not counted
    bool missingLeftOut = false; // missing files were asked to be left out
    const digest::Algorithm *untagged = nullptr; // what the list's untagged lines are, when it says
};
// The list could not be opened.
[[nodiscard]] QString listNotOpened(const platform::Failure &failure);
// The problem that fails a list once it is over; nothing when it was checked.
[[nodiscard]] std::optional<QString> listProblem(const ListEnd &end);
// One line of it that is not a digest's line: "línea 3: no tiene el formato de una línea de HASH".
[[nodiscard]] QString malformedLine(qsizetype lineNumber, const digest::Algorithm *untagged);
// What a list that was checked says of its bad lines: "2 líneas mal formadas".
[[nodiscard]] QString malformedNote(qsizetype lines);

// What the lists of one run add up to, said once at the end.
[[nodiscard]] QString malformedTotal(qsizetype lines);
[[nodiscard]] QString unreadableTotal(qsizetype files);
// Digests that do not match; `algorithm` is named where MD5 is not implied (empty: MD5).
[[nodiscard]] QString differingTotal(qsizetype files, const QString &algorithm = {});
// 128 digits taken for SHA-512 by their length alone.
[[nodiscard]] QString sha512ByLengthNote();

} // namespace verdict
