/*
 * Turns each input into a Plan before its content is read, and into an Outcome once its digest is
 * known. planFor settles from the walk and the name alone what needs no read: walk problems,
 * generar names with no extension or links to existing files, corroborar names without a tag when
 * the target exists, files that cannot be opened, and in renaming runs the program's own output
 * file. Planner::plan adds memory across the run when renaming: links met, keyed by the device and
 * inode they lead to, and files already planned, so that a second name for one file is settled.
 * complete then hands each unsettled plan to generated, checked or queried, and Planner::renamed
 * must follow each rename so that links met earlier are reported.
 */
#include "cli/PlanAndComplete.h"

#include "Texts.h"
#include "platform/Descriptors.h"
#include "platform/FileIdentity.h"
#include "platform/RawPath.h"
#include "verdict/Verdict.h"

#include <map>

namespace cli {

namespace {

using platform::FileKind;

// Builds an outcome with a problem line on standard error and no result line; the status is Failed
// unless another is given.
Outcome failure(const QString &path, const QString &message, ExitStatus status = Failed)
{
    Outcome outcome;
    outcome.err.append(problemLine(path, message));
    outcome.status = status;
    return outcome;
}

// A correct tag's letter case, said after the verdict: " (en minúsculas)".
QByteArray caseNote(const verdict::Outcome &found)
{
    // An empty note gives empty bytes, so nothing follows the verdict.
    const QString note = verdict::caseNote(found.letterCase);
    return note.isEmpty() ? QByteArray() : " (" + note.toUtf8() + ')';
}

// A name that already carries a tag is never renamed: a Correct tag prints with status Fine, any
// other tag gives Mismatch. Otherwise the new name is built from the folder, stem, digest and
// extension, and the rename goes through digest.file, so the read must have kept the file open.
Outcome generated(const Plan &plan, const verdict::Outcome &found, const batch::FileResult &digest)
{
    if (plan.tag) {
        Outcome outcome;
        // A second run over the same files leaves the names that already carry their digest alone.
        if (found.state == verdict::State::Correct) {
            outcome.out.append(verdict::resultLine(
                {}, { plan.path() }, { QByteArrayLiteral(": ya lleva su HASH") + caseNote(found) }));
            return outcome;
        }
        // A second tag would hide the first: only corroborar --cambiar replaces a tag.
        outcome.out.append(verdict::resultLine({}, { plan.path() },
            { QStringLiteral(": ya lleva un HASH distinto (en el nombre %1, en el contenido %2); no se le "
                             "pone otro, use «corroborar --cambiar»")
                    .arg(found.tag, found.digest)
                    .toUtf8() }));
        outcome.status = Mismatch;
        return outcome;
    }
    const QString newPath = naming::taggedPathAtGeneration(
        naming::folderPartOf(plan.path()), plan.parts->stem, digest.digest, plan.parts->extension);
    // A set result is the rename's failure: the file is reported as Failed and renamedTo stays
    // empty.
    if (const auto failed = batch::renameWhatWasRead(*digest.file, plan.path(), newPath))
        return failure(plan.path(), verdict::renameFailureText(*failed, newPath));
    Outcome outcome;
    outcome.out.append(verdict::resultLine({}, { plan.path(), newPath }, { QByteArrayLiteral(" -> ") }));
    outcome.renamedTo = newPath;
    return outcome;
}

// Dereferences plan.tag, so it must only be reached for names that carry a tag.
Outcome checked(
    const Options &options, const Plan &plan, const verdict::Outcome &found, const batch::FileResult &digest)
{
    Outcome outcome;
    const naming::TaggedName &tag = *plan.tag;
    // Letter case does not make another digest: the same digest in lower case is the right tag, and
    // --cambiar leaves it.
    if (found.state == verdict::State::Correct) {
        outcome.out.append(
            verdict::resultLine({}, { plan.path() }, { QByteArrayLiteral(": CORRECTO") + caseNote(found) }));
        return outcome;
    }
    outcome.status = Mismatch;
    const QByteArray suffix = QStringLiteral(": DISTINTO (en el nombre %1, en el contenido %2)")
                                  .arg(tag.digest, digest.digest)
                                  .toUtf8();
    // With --cambiar a mismatching name is renamed to the content's digest. A link, or a failed
    // rename, gives a problem line and status Failed, and then still falls through to the plain
    // DISTINTO line below.
    if (options.retag) {
        const QString newPath = naming::retaggedPath(
            plan.path(), naming::fileNameOf(plan.path()), digest.digest, tag.plainName, tag.extension);
        if (plan.input.isLink) {
            outcome.err.append(problemLine(plan.path(), texts::symbolicLinkNotRenamed()));
            outcome.status = Failed;
        } else if (const auto failed = batch::renameWhatWasRead(*digest.file, plan.path(), newPath)) {
            outcome.err.append(problemLine(plan.path(), verdict::renameFailureText(*failed, newPath)));
            outcome.status = Failed;
        } else {
            outcome.out.append(
                verdict::resultLine({}, { plan.path(), newPath }, { suffix + "; renombrado a " }));
            outcome.renamedTo = newPath;
            return outcome;
        }
    }
    outcome.out.append(verdict::resultLine({}, { plan.path() }, { suffix }));
    return outcome;
}

Outcome queried(const Options &options, const Plan &plan, const verdict::Outcome &found,
    const digest::Algorithm *algorithm)
{
    Outcome outcome;
    if (!options.expected.isEmpty()) {
        if (found.state == verdict::State::Correct) {
            outcome.out.append(verdict::resultLine({}, { plan.path() }, { QByteArrayLiteral(": CORRECTO") }));
        } else {
            outcome.out.append(verdict::resultLine({}, { plan.path() },
                { QStringLiteral(": DISTINTO (esperado %1, en el contenido %2)")
                        .arg(found.tag, found.digest)
                        .toUtf8() }));
            outcome.status = Mismatch;
        }
        return outcome;
    }
    outcome.out.append(verdict::md5sumLine(algorithm, found.digest, plan.path(),
        options.format == ListFormat::Bsd ? verdict::LineForm::Tagged : verdict::LineForm::Plain,
        options.lowerCase));
    return outcome;
}

// A name without a tag is a verdict on the file, so it gives Mismatch rather than Failed.
Outcome notTagged(const QString &path)
{
    Outcome outcome;
    outcome.out.append(verdict::resultLine(
        {}, { path }, { QStringLiteral(": SIN HASH (%1)").arg(texts::notTagged()).toUtf8() }));
    outcome.status = Mismatch;
    return outcome;
}

// Only descriptors 1 and 2 that are regular files can match; a terminal or pipe never does.
bool isOwnOutput(const platform::FileIdentity &id)
{
    for (const int descriptor : { 1, 2 }) { // standard output and error
        const auto stream = platform::identityOfDescriptor(descriptor);
        if (stream && stream->kind == FileKind::Regular && stream->sameFile(id))
            return true;
    }
    return false;
}

// Checks run in this order: walk problem, then the command's name checks, then whether the file
// can be opened, only while nothing has settled it yet.
Plan planFor(Command command, bool renames, const Input &input)
{
    Plan plan;
    plan.input = input;
    if (const auto problem = verdict::walkProblem(input)) {
        plan.settled = failure(input.path, *problem);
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
        if (!plan.parts)
            plan.settled = failure(input.path, texts::noValidExtension());
        else if (input.isLink && input.target.kind != FileKind::Missing)
            plan.settled = failure(input.path, texts::symbolicLinkNotRenamed());
        break;
    }
    case Command::Corroborar:
        plan.tag = naming::readGeneratedTag(naming::fileNameOf(input.path));
        if (!plan.tag && input.target.kind != FileKind::Missing)
            plan.settled = notTagged(input.path);
        break;
    }
    if (!plan.settled) {
        if (const auto refused = verdict::notOpened(input))
            plan.settled = failure(input.path, *refused);
    }
    // A missing target returns unsettled unless an earlier step settled it; only existing targets
    // reach the own-output check.
    if (plan.settled || input.target.kind == FileKind::Missing)
        return plan;
    // Only runs that rename refuse to read the file the program is writing its output to.
    if (renames && isOwnOutput(input.target))
        plan.settled
            = failure(input.path, QStringLiteral("es el archivo en el que marbeto-cli escribe; no se lee"));
    return plan;
}

} // namespace

QByteArray problemLine(const QString &path, const QString &message)
{
    return QByteArrayLiteral("marbeto-cli: ") + platform::printableName(path) + ": " + message.toUtf8();
}

Planner::Planner(const Options &options)
    : m_command(options.command)
    , m_renames(options.renames)
{ }

// Links are tracked only in renaming runs and only when they lead to a regular file. If that file
// was already renamed in this run and the plan is settled, the link's problem is added at once;
// otherwise the link is kept for renamed() to report later.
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
    // Only files that still need a digest are noted, so a settled one does not count as the first
    // name. A second name for a noted file is settled with a line naming both paths, with status
    // Fine, and is not read again.
    if (m_renames && plan.needsDigest() && input.target.kind == FileKind::Regular) {
        if (const auto earlier = m_seen.earlier(input.target)) {
            Outcome outcome;
            outcome.out.append(verdict::resultLine({}, { input.path, *earlier },
                { QByteArrayLiteral(": es el mismo archivo que "),
                    QByteArrayLiteral(", ya trabajado en esta orden") }));
            plan.settled = outcome;
        } else {
            m_seen.note(input.target, input.path);
        }
    }
    return plan;
}

// Records the file's old path by device and inode, then reports and forgets every link met so far
// that leads to it; links met after this are caught in plan through m_renamed.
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

// A settled plan's outcome is returned as stored, whatever the digest holds.
Outcome complete(const Options &options, const Plan &plan, const batch::FileResult &digest)
{
    if (plan.settled)
        return *plan.settled;
    const QString tag = plan.tag ? plan.tag->digest : options.expected;
    const verdict::Outcome found = verdict::judge(tag, digest.digest, digest.failure);
    // A read failure is reported with the reason judge gave, before any command's own handling.
    if (digest.failure)
        return failure(plan.path(), found.reason);
    switch (options.command) {
    case Command::Generar:
        return generated(plan, found, digest);
    case Command::Corroborar:
        return checked(options, plan, found, digest);
    case Command::Consultar:
    case Command::Comprobar: // never here: lists are read by checkLists(), not file by file
        break;
    }
    return queried(options, plan, found, digest.algorithm);
}

} // namespace cli
