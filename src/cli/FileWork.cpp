/*
 * Turns each planned file and its computed digest into printed lines, an exit status and, for
 * generar or corroborar --cambiar, a rename. planFor settles before any reading the files whose
 * name, kind, link status or listing problem already decides the result. Planner::plan adds
 * run-wide bookkeeping keyed by device and inode, so a file reached by two paths is worked once
 * and links to a renamed file get a warning. Planner::renamed is meant to be called after each
 * successful rename. complete then returns the settled outcome, reports a failed read, or hands
 * the digest to queried, generated or checked by command.
 */
#include "cli/FileWork.h"

#include "Texts.h"
#include "platform/Descriptors.h"
#include "platform/FileIdentity.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"
#include "platform/VbError.h"

#include <algorithm>
#include <cerrno>
#include <map>

namespace cli {

namespace {

using platform::FileKind;

// Wraps one message as a problem line for standard error; every call in this file takes the
// default status Failed.
Outcome failure(const QString &path, const QString &message, ExitStatus status = Failed)
{
    Outcome outcome;
    outcome.err.append(problemLine(path, message));
    outcome.status = status;
    return outcome;
}

} // namespace

// Builds one output line: `before`, then each name in printable form, each followed by the next
// `between` text while any remain. With names {a, b} and between {" -> "} the line is "a -> b"; a
// name with no text left is followed directly by the next name.
QByteArray resultLine(QByteArrayView before, std::initializer_list<QString> names,
    std::initializer_list<QByteArrayView> between)
{
    // One line a file: built in one block, room for the longest encoding of every name.
    qsizetype room = 2 + before.size();
    // Three bytes per UTF-16 unit covers the UTF-8 of any unit, since a surrogate pair needs four
    // bytes for its two units; the reserve only avoids regrowing, and a longer line still grows.
    for (const QString &name : names)
        room += 3 * name.size();
    for (const QByteArrayView text : between)
        room += text.size();
    QByteArray line;
    line.reserve(room);
    line.append(before);
    bool anyEscaped = false;
    auto text = between.begin();
    for (const QString &name : names) {
        // The call is made before the `||` so that every name is appended; with the flag first,
        // the short-circuit would skip each name after the first escaped one.
        anyEscaped = platform::appendPrintableName(line, name) || anyEscaped;
        if (text != between.end())
            line.append(*text++);
    }
    // One leading backslash marks the whole line as holding escaped names, however many of them
    // were escaped.
    if (anyEscaped)
        line.prepend('\\');
    return line;
}

namespace {

// A rename's failure in the system's words, with what only this program knows: the name that was
// taken, and that neither file was touched; the length of a name too long.
QString renameFailureText(const platform::Failure &failure, const QString &newPath)
{
    const QString notRenamed = QStringLiteral("no se renombró: ");
    switch (failure.number) {
    case platform::FileExists:
        return notRenamed
            + QStringLiteral("ya existe «%1»; los dos archivos quedan como estaban")
                  .arg(naming::fileNameOf(newPath));
    // The count is in UTF-16 units (QString::size), not in the bytes the file system limits.
    case platform::BadFileName:
        return notRenamed + failureText(failure)
            + QStringLiteral(" (el nombre nuevo tiene %1 caracteres)")
                  .arg(naming::fileNameOf(newPath).size());
    default:
        return notRenamed + failureText(failure);
    }
}

// How a tag that equals the digest but for letter case is said.
QByteArray caseNote(const QString &tag)
{
    // Called only when the tag matches the digest except for letter case: an all-lowercase tag
    // such as "ab12" gets the first note, a mixed one such as "Ab12" the second.
    return tag == tag.toLower() ? QByteArrayLiteral(" (en minúsculas)")
                                : QByteArrayLiteral(" (en mayúsculas y minúsculas)");
}

// generar: a name that already has a tag is never given a second one. It is reported as already
// carrying its digest (status Fine) or a different one (Mismatch). Otherwise plan.parts, which
// planFor guarantees whenever it leaves a generar plan unsettled, supplies the stem and extension
// for the tagged path.
Outcome generated(const Plan &plan, const batch::FileResult &digest)
{
    if (plan.tag) {
        Outcome outcome;
        // A second run over the same files leaves the names that already carry their digest alone.
        if (plan.tag->digest.compare(digest.digest, Qt::CaseInsensitive) == 0) {
            QByteArray said = QByteArrayLiteral(": ya lleva su HASH");
            if (plan.tag->digest != digest.digest)
                said += caseNote(plan.tag->digest);
            outcome.out.append(resultLine({}, { plan.path() }, { said }));
            return outcome;
        }
        // A second tag would hide the first: only corroborar --cambiar replaces a tag.
        outcome.out.append(resultLine({}, { plan.path() },
            { QStringLiteral(": ya lleva un HASH distinto (en el nombre %1, en el contenido %2); no se le "
                             "pone otro, use «corroborar --cambiar»")
                    .arg(plan.tag->digest, digest.digest)
                    .toUtf8() }));
        outcome.status = Mismatch;
        return outcome;
    }
    const QString newPath = naming::taggedPathAtGeneration(
        naming::folderPartOf(plan.path()), plan.parts->stem, digest.digest, plan.parts->extension);
    // The file that was read is passed along with both paths; a returned failure leaves the
    // outcome on standard error with status Failed and no renamedTo.
    if (const auto failed = batch::renameWhatWasRead(*digest.file, plan.path(), newPath))
        return failure(plan.path(), renameFailureText(*failed, newPath));
    Outcome outcome;
    outcome.out.append(resultLine({}, { plan.path(), newPath }, { QByteArrayLiteral(" -> ") }));
    // Set only after a rename that succeeded, so whoever reads the outcome can tell that the file
    // moved and where to.
    outcome.renamedTo = newPath;
    return outcome;
}

// corroborar: expects plan.tag set, which planFor ensures for every existing file by settling
// untagged names as SIN HASH. A tag that matches ignoring case is CORRECTO; otherwise the status
// is Mismatch and, with --cambiar, the tag is replaced.
Outcome checked(const Options &options, const Plan &plan, const batch::FileResult &digest)
{
    Outcome outcome;
    const naming::TaggedName &tag = *plan.tag;
    // Letter case does not make another digest: the same digest in lower case is the right tag, and
    // --cambiar leaves it.
    if (tag.digest.compare(digest.digest, Qt::CaseInsensitive) == 0) {
        QByteArray said = QByteArrayLiteral(": CORRECTO");
        if (tag.digest != digest.digest)
            said += caseNote(tag.digest);
        outcome.out.append(resultLine({}, { plan.path() }, { said }));
        return outcome;
    }
    outcome.status = Mismatch;
    const QByteArray suffix = QStringLiteral(": DISTINTO (en el nombre %1, en el contenido %2)")
                                  .arg(tag.digest, digest.digest)
                                  .toUtf8();
    // With --cambiar, a link or a failed rename turns the status into Failed and falls through, so
    // the DISTINTO line below is still printed. Only a successful rename returns early with its
    // own line.
    if (options.retag) {
        const QString newPath = naming::retaggedPath(
            plan.path(), naming::fileNameOf(plan.path()), digest.digest, tag.plainName, tag.extension);
        // Refused here, not in planFor, so that corroborar still reads and compares through the
        // link; only the renaming is declined.
        if (plan.input.isLink) {
            outcome.err.append(problemLine(plan.path(), texts::symbolicLinkNotRenamed()));
            outcome.status = Failed;
        } else if (const auto failed = batch::renameWhatWasRead(*digest.file, plan.path(), newPath)) {
            outcome.err.append(problemLine(plan.path(), renameFailureText(*failed, newPath)));
            outcome.status = Failed;
        } else {
            outcome.out.append(resultLine({}, { plan.path(), newPath }, { suffix + "; renombrado a " }));
            outcome.renamedTo = newPath;
            return outcome;
        }
    }
    outcome.out.append(resultLine({}, { plan.path() }, { suffix }));
    return outcome;
}

// consultar: with --esperado one exact comparison against options.expected, which parsing has
// already upper-cased. Otherwise a list line in md5sum or BSD form is composed in a stack buffer.
Outcome queried(const Options &options, const Plan &plan, const batch::FileResult &digest)
{
    Outcome outcome;
    if (!options.expected.isEmpty()) {
        if (digest.digest == options.expected) {
            outcome.out.append(resultLine({}, { plan.path() }, { QByteArrayLiteral(": CORRECTO") }));
        } else {
            outcome.out.append(resultLine({}, { plan.path() },
                { QStringLiteral(": DISTINTO (esperado %1, en el contenido %2)")
                        .arg(options.expected, digest.digest)
                        .toUtf8() }));
            outcome.status = Mismatch;
        }
        return outcome;
    }
    // The digest and what follows it, in place: this runs once a file.
    constexpr qsizetype MostDigits = 128;
    // Layout: four bytes ") = ", up to 128 digits, then two bytes for the md5sum blanks. BSD
    // writes the digits after ") = "; md5sum writes them from the start, overwriting that prefix.
    // E.g. digest "AB12" gives "AB12  name", or "MD5 (name) = AB12" in BSD form.
    char hex[4 + MostDigits + 2] = { ')', ' ', '=', ' ' };
    char *at = options.format == ListFormat::Bsd ? hex + 4 : hex;
    // Clipped so the buffer cannot overflow; 128 hex digits is a 64-byte digest.
    const qsizetype digits = std::min(digest.digest.size(), MostDigits);
    for (const QChar c : QStringView(digest.digest).first(digits))
        *at++ = char(options.lowerCase ? c.toLower().unicode() : c.unicode());
    if (options.format == ListFormat::Bsd) {
        const ::digest::Algorithm *algorithm = digest.algorithm;
        // A missing algorithm counts as MD5. Otherwise the tag is chosen for the digest's byte
        // length, e.g. 64 digits gives length 32.
        const QByteArray open = !algorithm || algorithm->isMd5() ? QByteArrayLiteral("MD5 (")
                                                                 : algorithm->tagFor(int(digits / 2)) + " (";
        outcome.out.append(resultLine(open, { plan.path() }, { QByteArrayView(hex, at - hex) }));
    } else {
        *at++ = ' ';
        *at++ = ' ';
        // In md5sum form the digest and its two blanks are the prefix and the name ends the line,
        // so no between texts are needed.
        outcome.out.append(resultLine(QByteArrayView(hex, at - hex), { plan.path() }, {}));
    }
    return outcome;
}

// An untagged name is a mismatch, not a failure: it goes to standard output with status 1.
Outcome notTagged(const QString &path)
{
    Outcome outcome;
    outcome.out.append(
        resultLine({}, { path }, { QStringLiteral(": SIN HASH (%1)").arg(texts::notTagged()).toUtf8() }));
    outcome.status = Mismatch;
    return outcome;
}

// True when standard output or error is redirected into the file with this identity. Terminals and
// pipes are not regular files, so they never match.
bool isOwnOutput(const platform::FileIdentity &id)
{
    for (const int descriptor : { 1, 2 }) { // standard output and error
        const auto stream = platform::identityOfDescriptor(descriptor);
        if (stream && stream->kind == FileKind::Regular && stream->sameFile(id))
            return true;
    }
    return false;
}

// The checks run in a fixed order and the first one that fails settles the plan: empty path,
// listing problem, command-specific name checks, link met in a walk, then kind and own-output
// checks. A missing target stays unsettled, so its report comes from the failed reading in
// complete.
Plan planFor(Command command, bool renames, const Input &input)
{
    Plan plan;
    plan.input = input;
    // An empty argument names no file, whatever the command.
    if (input.path.isEmpty()) {
        // The system's own text for ENOENT is used, so an empty argument reads like any other
        // missing file.
        plan.settled = failure(input.path, failureText(platform::failureFromErrno(ENOENT)));
        return plan;
    }
    if (!input.problem.isEmpty()) {
        // problemReason, when present, is shown instead of the shorter problem text.
        plan.settled
            = failure(input.path, input.problemReason.isEmpty() ? input.problem : input.problemReason);
        return plan;
    }
    switch (command) {
    case Command::Consultar:
    case Command::Comprobar:
        break;
    case Command::Generar: {
        // The name is taken apart before the file is read, so a name without "." is refused unread.
        const QString fileName = naming::fileNameOf(input.path);
        plan.parts = naming::splitName(fileName);
        plan.tag = naming::readGeneratedTag(fileName);
        // Checked in this order: a name with no extension is refused first. A link to an existing
        // file is refused because generar would rename it; a dangling link goes on to the Missing
        // return below.
        if (!plan.parts)
            plan.settled = failure(input.path, texts::noValidExtension());
        else if (input.isLink && input.target.kind != FileKind::Missing)
            plan.settled = failure(input.path, texts::symbolicLinkNotRenamed());
        break;
    }
    case Command::Corroborar:
        plan.tag = naming::readGeneratedTag(naming::fileNameOf(input.path));
        // An existing file whose name has no tag is settled as SIN HASH without being read; a
        // missing one is left for the read to report.
        if (!plan.tag && input.target.kind != FileKind::Missing)
            plan.settled = notTagged(input.path);
        break;
    }
    // A link met in a walk could lead out of the tree: it is never opened.
    if (!plan.settled && input.below && input.isLink)
        plan.settled = failure(input.path, texts::symbolicLinkNotFollowed());
    // Missing targets return unsettled here, before the kind check, which would otherwise call
    // them not regular.
    if (plan.settled || input.target.kind == FileKind::Missing)
        return plan;
    if (input.target.kind != FileKind::Regular) {
        // Refused without opening: a pipe would hurt its writer, a device could be a terminal.
        plan.settled = failure(input.path, failureText(platform::notRegularFile()));
    } else if (renames && isOwnOutput(input.target)) {
        plan.settled
            = failure(input.path, QStringLiteral("es el archivo en el que marbeto-cli escribe; no se lee"));
    }
    return plan;
}

} // namespace

QString failureText(const platform::Failure &failure)
{
    // The specific reason wins over the generic description whenever one was given.
    return failure.reason.isEmpty() ? failure.description : failure.reason;
}

QByteArray problemLine(const QString &path, const QString &message)
{
    // Every problem has the same shape: fixed program prefix, printable path, colon and the
    // message in UTF-8.
    return QByteArrayLiteral("marbeto-cli: ") + platform::printableName(path) + ": " + message.toUtf8();
}

// m_renames mirrors the rule that only generar and corroborar --cambiar rename files.
Planner::Planner(const Options &options)
    : m_command(options.command)
    , m_renames(options.command == Command::Generar || options.retag)
{ }

// Adds run-wide checks to planFor, only when renaming. A link to a regular file whose target was
// already renamed in this run, and whose plan is settled, gets a warning naming the old path. Any
// other such link is remembered under its target so renamed() can warn later. A second path to a
// device and inode already seen is settled as already worked, so the file is neither hashed nor
// renamed twice.
Plan Planner::plan(const Input &input)
{
    Plan plan = planFor(m_command, m_renames, input);
    if (m_renames && input.isLink && input.target.kind == FileKind::Regular) {
        const Key target { input.target.device, input.target.inode };
        const auto was = m_renamed.find(target);
        if (was != m_renamed.end() && plan.settled) {
            plan.settled->err.append(problemLine(input.path,
                QStringLiteral("el enlace apunta al nombre que tenía «%1», renombrado en esta orden; "
                               "el enlace no se cambia")
                    .arg(was->second)));
        } else {
            m_links.emplace(target, input.path);
        }
    }
    if (m_renames && plan.needsDigest() && input.target.kind == FileKind::Regular) {
        // try_emplace keeps the first path: for "a.pdf" then "./a.pdf", the second is reported as
        // the same file as "a.pdf", with status Fine.
        const auto [at, first] = m_seen.try_emplace({ input.target.device, input.target.inode }, input.path);
        if (!first) {
            Outcome outcome;
            outcome.out.append(resultLine({}, { input.path, at->second },
                { QByteArrayLiteral(": es el mismo archivo que "),
                    QByteArrayLiteral(", ya trabajado en esta orden") }));
            // Only unsettled plans reach here, so no earlier settled outcome is replaced.
            plan.settled = outcome;
        }
    }
    return plan;
}

// Call after a successful rename with the renamed file's plan. Links to that file planned earlier
// each get a warning with the new name and are forgotten, so each warns once. The old path is
// recorded so that links planned later are caught in plan().
QList<QByteArray> Planner::renamed(const Plan &plan, const QString &newPath)
{
    QList<QByteArray> lines;
    const Key file { plan.input.target.device, plan.input.target.inode };
    m_renamed.insert_or_assign(file, plan.path());
    const auto [first, last] = m_links.equal_range(file);
    for (auto link = first; link != last; ++link)
        lines.append(problemLine(link->second,
            QStringLiteral("el enlace sigue apuntando al nombre anterior; el archivo se renombró a «%1» y el "
                           "enlace no se cambia")
                .arg(newPath)));
    m_links.erase(first, last);
    return lines;
}

Outcome complete(const Options &options, const Plan &plan, const batch::FileResult &digest)
{
    // The order matters: a settled plan ignores the digest entirely, and a failed read is reported
    // before any command-specific work.
    if (plan.settled)
        return *plan.settled;
    if (digest.failure)
        return failure(plan.path(), failureText(*digest.failure));
    switch (options.command) {
    case Command::Consultar:
        return queried(options, plan, digest);
    case Command::Comprobar:
        // Lists are checked by checkLists(); a list entry here would be a fault of this program.
        return failure(
            plan.path(), QStringLiteral("error interno: una lista no se comprueba archivo por archivo"));
    case Command::Generar:
        return generated(plan, digest);
    case Command::Corroborar:
        return checked(options, plan, digest);
    }
    // Reached only with a Command value outside the cases above; it yields an empty outcome with
    // status Fine.
    return {};
}

} // namespace cli
