/*
 * Decides what a checked file's outcome is and writes the Spanish texts and output lines the
 * checking front ends print. judge compares a computed digest with the tag from the list, or
 * classifies the read failure. SameFile remembers files that were already renamed, keyed by device
 * and inode. resultLine and md5sumLine build one output line per file. The list-level functions
 * build the problem texts and the totals. failureText, which prefers a failure's reason over its
 * description, feeds most of these texts.
 */
#include "verdict/Verdict.h"

#include "Texts.h"
#include "batch/FileWalk.h"
#include "digest/Algorithm.h"
#include "digest/HashStream.h"
#include "naming/TaggedName.h"
#include "platform/RawPath.h"
#include "platform/VbError.h"

#include <algorithm>
#include <cerrno>

namespace verdict {

namespace {

QString plural(qsizetype n, const QString &one, const QString &many)
{
    // n == 1 takes the singular and any other count the plural; arg fills %1, so 0 gives "0 líneas
    // mal formadas".
    return (n == 1 ? one : many).arg(n);
}

// Whether a read failed because another program changed the file or was writing it.
bool isWriterFailure(const platform::Failure &failure)
{
    // The writer failures are all built with PathAccess and a reason, so anything else cannot
    // match; the match is on the reason text alone.
    if (failure.number != platform::PathAccess || failure.reason.isEmpty())
        return false;
    for (const platform::Failure &writer : { platform::changedWhileReading(), platform::keepsChanging(),
             platform::openedForWritingWhileReading(), platform::openForWriting() }) {
        if (failure.reason == writer.reason)
            return true;
    }
    return false;
}

// "una línea de HASH", and the algorithm when the list says which its untagged lines are.
QString lineKind(const digest::Algorithm *untagged)
{
    return untagged ? QStringLiteral("una línea de HASH ") + QString::fromLatin1(untagged->shownName)
                    : QStringLiteral("una línea de HASH");
}

} // namespace

Outcome judge(const QString &tag, const QString &digest, const platform::Status &failure)
{
    Outcome outcome;
    outcome.tag = tag;
    // A cancelled read is checked first, by number and description, so it counts as Unread rather
    // than as Error or Changed.
    if (failure) {
        const platform::Failure cut = digest::cancelled();
        if (failure->number == cut.number && failure->description == cut.description) {
            outcome.state = State::Unread;
            outcome.reason = failureText(*failure);
            return outcome;
        }
        outcome.state = isWriterFailure(*failure) ? State::Changed : State::Error;
        outcome.reason = failureText(*failure);
        return outcome;
    }
    outcome.digest = digest;
    if (tag.isEmpty()) {
        outcome.state = State::Untagged;
    } else if (tag.compare(digest, Qt::CaseInsensitive) != 0) {
        outcome.state = State::Different;
    } else {
        // Letter case does not make another digest: it is said, not held against the tag.
        outcome.state = State::Correct;
        // With the digest "AB12", the tag "ab12" is Lower and "Ab12" is Mixed; a tag equal to the
        // digest leaves letterCase at its default.
        if (tag != digest)
            outcome.letterCase = tag == tag.toLower() ? LetterCase::Lower : LetterCase::Mixed;
    }
    return outcome;
}

QString caseNote(LetterCase letterCase)
{
    switch (letterCase) {
    case LetterCase::Lower:
        return QStringLiteral("en minúsculas");
    case LetterCase::Mixed:
        return QStringLiteral("en mayúsculas y minúsculas");
    case LetterCase::Same:
        break;
    }
    // Same has no note and gives an empty text.
    return {};
}

QString listedTagNote(const QString &tag)
{
    return QStringLiteral("en la lista %1").arg(tag);
}

QString failureText(const platform::Failure &failure)
{
    return failure.reason.isEmpty() ? failure.description : failure.reason;
}

std::optional<QString> walkProblem(const batch::Input &input)
{
    // An empty argument names no file.
    if (input.path.isEmpty())
        return failureText(platform::failureFromErrno(ENOENT));
    // problemReason wins over problem when both are set.
    if (!input.problem.isEmpty())
        return input.problemReason.isEmpty() ? input.problem : input.problemReason;
    return std::nullopt;
}

std::optional<QString> notOpened(const batch::Input &input)
{
    // A link is refused only when it is also below the top level. A Missing target passes here, so
    // the open itself reports it.
    if (input.below && input.isLink)
        return texts::symbolicLinkNotFollowed();
    // A pipe would hurt its writer, a device could be a terminal.
    if (input.target.kind != platform::FileKind::Missing && input.target.kind != platform::FileKind::Regular)
        return failureText(platform::notRegularFile());
    return std::nullopt;
}

QString renameFailureReason(const platform::Failure &failure, const QString &newPath)
{
    switch (failure.number) {
    case platform::FileExists:
        // FileExists names the file that is in the way.
        return QStringLiteral("ya existe «%1»; los dos archivos quedan como estaban")
            .arg(naming::fileNameOf(newPath));
    case platform::BadFileName:
        // BadFileName appends the new name's length; a 300-character name adds " (el nombre nuevo
        // tiene 300 caracteres)".
        return failureText(failure)
            + QStringLiteral(" (el nombre nuevo tiene %1 caracteres)")
                  .arg(naming::fileNameOf(newPath).size());
    default:
        return failureText(failure);
    }
}

QString renameFailureText(const platform::Failure &failure, const QString &newPath)
{
    return QStringLiteral("no se renombró: ") + renameFailureReason(failure, newPath);
}

QString undoFailureText(const platform::Failure &failure, const QString &oldPath)
{
    // An undo renames back, so the old path takes the place of the new one in the shared reasons.
    return QStringLiteral("No se pudo deshacer: ") + renameFailureReason(failure, oldPath);
}

std::optional<QString> SameFile::earlier(const platform::FileIdentity &file) const
{
    // Keying by device and inode makes two paths to one file, such as hard links, count as the
    // same file.
    const auto at = m_met.find({ file.device, file.inode });
    if (at == m_met.end())
        return std::nullopt;
    return at->second;
}

void SameFile::note(const platform::FileIdentity &file, const QString &name)
{
    // try_emplace keeps the first name noted; later notes for the same file do not replace it.
    m_met.try_emplace({ file.device, file.inode }, name);
}

void SameFile::forget(const platform::FileIdentity &file)
{
    // After forget, earlier gives nothing for that file until it is noted again.
    m_met.erase({ file.device, file.inode });
}

QString sameFileNote(const QString &earlier)
{
    return QStringLiteral("es el mismo archivo que «%1», ya renombrado").arg(earlier);
}

QByteArray resultLine(QByteArrayView before, std::initializer_list<QString> names,
    std::initializer_list<QByteArrayView> between)
{
    // One line a file: built in one block, room for the longest encoding of every name.
    qsizetype room = 2 + before.size();
    for (const QString &name : names)
        room += 3 * name.size();
    for (const QByteArrayView text : between)
        room += text.size();
    QByteArray line;
    line.reserve(room);
    line.append(before);
    bool anyEscaped = false;
    // Each name is followed by the next between text; once those run out, further names get
    // nothing after them.
    auto text = between.begin();
    for (const QString &name : names) {
        // The call comes before the ||, so every name is appended even after an earlier one was
        // escaped.
        anyEscaped = platform::appendPrintableName(line, name) || anyEscaped;
        if (text != between.end())
            line.append(*text++);
    }
    if (anyEscaped)
        line.prepend('\\');
    return line;
}

QByteArray md5sumLine(const digest::Algorithm *algorithm, QStringView digest, const QString &name,
    LineForm form, bool lowerCase)
{
    // The digest and what goes around it, in place: this runs once a file.
    constexpr qsizetype MostDigits = 128;
    // Four bytes for ") = ", up to 128 digits and two bytes for the trailing spaces. The untagged
    // form starts at hex and writes over the four-byte prefix.
    char hex[4 + MostDigits + 2] = { ')', ' ', '=', ' ' };
    char *at = form == LineForm::Tagged ? hex + 4 : hex;
    // Only the first 128 characters of a longer digest are written, which keeps them inside hex.
    const qsizetype digits = std::min(digest.size(), MostDigits);
    for (const QChar c : digest.first(digits))
        *at++ = char(lowerCase ? c.toLower().unicode() : c.unicode());
    if (form == LineForm::Tagged) {
        // tagFor gets the digest length in bytes, so 64 hex digits pass 32; with no algorithm the
        // tag is "MD5", giving "MD5 (name) = digest".
        const QByteArray open
            = (algorithm ? algorithm->tagFor(int(digits / 2)) : QByteArrayLiteral("MD5")) + " (";
        return resultLine(open, { name }, { QByteArrayView(hex, at - hex) });
    }
    *at++ = ' ';
    *at++ = ' ';
    // The untagged form is "digest  name", with two spaces between.
    return resultLine(QByteArrayView(hex, at - hex), { name }, {});
}

QString listNotOpened(const platform::Failure &failure)
{
    return failureText(failure);
}

std::optional<QString> listProblem(const ListEnd &end)
{
    // The checks run in order: a read failure first, then no good lines, then nothing checked
    // because every file was missing.
    if (end.failure)
        return QStringLiteral("no se pudo leer toda la lista: ") + failureText(*end.failure);
    // mid(4) drops "una " from lineKind's text, leaving for example "línea de HASH" after
    // "ninguna".
    if (end.goodLines == 0)
        return QStringLiteral("no hay ninguna %1 con el formato debido").arg(lineKind(end.untagged).mid(4));
    if (end.checked == 0 && end.missingLeftOut)
        return QStringLiteral("no se comprobó ningún archivo: no existe ninguno de los que nombra");
    return std::nullopt;
}

QString malformedLine(qsizetype lineNumber, const digest::Algorithm *untagged)
{
    // The first arg fills %1 with the line number and the second fills %2 with the line kind.
    return QStringLiteral("línea %1: no tiene el formato de %2").arg(lineNumber).arg(lineKind(untagged));
}

QString malformedNote(qsizetype lines)
{
    return plural(lines, QStringLiteral("%1 línea mal formada"), QStringLiteral("%1 líneas mal formadas"));
}

QString malformedTotal(qsizetype lines)
{
    return plural(
        lines, QStringLiteral("%1 línea está mal formada"), QStringLiteral("%1 líneas están mal formadas"));
}

QString unreadableTotal(qsizetype files)
{
    return plural(files, QStringLiteral("%1 archivo de la lista no se pudo leer"),
        QStringLiteral("%1 archivos de la lista no se pudieron leer"));
}

QString differingTotal(qsizetype files, const QString &algorithm)
{
    // With no algorithm name, the totals leave it out.
    if (algorithm.isEmpty())
        return plural(files, QStringLiteral("%1 HASH calculado NO coincide"),
            QStringLiteral("%1 HASH calculados NO coinciden"));
    return plural(files, QStringLiteral("%1 HASH ") + algorithm + QStringLiteral(" calculado NO coincide"),
        QStringLiteral("%1 HASH ") + algorithm + QStringLiteral(" calculados NO coinciden"));
}

QString sha512ByLengthNote()
{
    return QStringLiteral("SHA-512 por el largo del HASH; si la lista es de BLAKE2b, use -a blake2b");
}

} // namespace verdict
