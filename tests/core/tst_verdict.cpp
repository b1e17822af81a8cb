/*
 * These tests check the functions that turn a read's end, a rename's failure or a walk's finding
 * into a state and into Spanish text, and that write list lines in the form md5sum, sha256sum and
 * b2sum use. Most tests are table-driven: a _data slot adds rows, and the matching slot fetches
 * them and compares with QTEST. failureOf builds the failures that real reads give from a small
 * enum, so each judge row names how a read ended rather than building a Failure. Other tests build
 * a batch::Input, a verdict::ListEnd or a verdict::SameFile by hand and check what the verdict
 * functions say about it.
 */
#include "TestSupport.h"

#include "Texts.h"
#include "batch/FileWalk.h"
#include "digest/Algorithm.h"
#include "digest/HashStream.h"
#include "platform/Folder.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"
#include "platform/VbError.h"
#include "verdict/Verdict.h"

#include <QtTest>

#include <cerrno>

namespace {

// Every judge row passes this as the computed digest, so a tag is right only when it equals D,
// whatever its case.
const QString D = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
// Same length as D, with different digits, so it can never match D.
const QString Other = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
// The MD5 digest of zero bytes. The SHA-256 and BLAKE2b rows below also hash an empty input, so
// all the lines describe the same empty file.
const QString Empty = QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");

// How a read ended, for the table: each a failure the reads really give.
enum class Read {
    Digest,
    Denied,
    StandIn,
    ChangedWhile,
    KeepsChanging,
    OpenForWriting,
    OpenedWhile,
    Cancelled
};

platform::Status failureOf(Read read)
{
    switch (read) {
    case Read::Digest:
        // A finished read has no failure, so judge is expected to keep the digest.
        return std::nullopt;
    case Read::Denied:
        return platform::failureFromErrno(EACCES);
    case Read::StandIn:
        // This Failure carries a description but no system reason. The judge row expects that
        // description to stand in as the reason.
        return platform::Failure(
            platform::CannotCreateComponent, platform::errorDescription(platform::CannotCreateComponent));
    case Read::ChangedWhile:
        return platform::changedWhileReading();
    case Read::KeepsChanging:
        return platform::keepsChanging();
    case Read::OpenForWriting:
        return platform::openForWriting();
    case Read::OpenedWhile:
        return platform::openedForWritingWhileReading();
    case Read::Cancelled:
        return digest::cancelled();
    }
    // A value outside the enum is treated like a finished read.
    return std::nullopt;
}

// Only device, inode and kind are set. The sameFile test shows that changing either device or
// inode makes a different file.
platform::FileIdentity fileAt(quint64 device, quint64 inode)
{
    platform::FileIdentity id;
    id.device = device;
    id.inode = inode;
    id.kind = platform::FileKind::Regular;
    return id;
}

} // namespace

// QTest::addColumn needs each column type registered with the meta-type system, so these enums can
// be used as table columns.
Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(verdict::State)
Q_DECLARE_METATYPE(verdict::LetterCase)
Q_DECLARE_METATYPE(verdict::LineForm)

class TestVerdict : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The state from the tag, the digest and how the read ended; a failure keeps no digest and says
    // why in the system's words, or in its own text when the system gave none.
    void judge_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Read>("read");
        QTest::addColumn<verdict::State>("state");
        QTest::addColumn<verdict::LetterCase>("letterCase");
        QTest::addColumn<QString>("reason");
        using S = verdict::State;
        using L = verdict::LetterCase;
        // An empty tag gives Untagged rather than Different.
        QTest::newRow("no tag") << QString() << Read::Digest << S::Untagged << L::Same << QString();
        QTest::newRow("tag right") << D << Read::Digest << S::Correct << L::Same << QString();
        // A tag in lower case still matches and reports Lower. Here the first 16 characters stay
        // upper and the last 16 go lower, so the row reports Mixed.
        QTest::newRow("tag right, lower case")
            << D.toLower() << Read::Digest << S::Correct << L::Lower << QString();
        QTest::newRow("tag right, mixed case")
            << D.left(16) + D.mid(16).toLower() << Read::Digest << S::Correct << L::Mixed << QString();
        QTest::newRow("tag wrong") << Other << Read::Digest << S::Different << L::Same << QString();
        // A wrong tag reports Same whatever its letters, so the case is only reported for a tag
        // that matches.
        QTest::newRow("tag wrong in lower case")
            << Other.toLower() << Read::Digest << S::Different << L::Same << QString();
        // The reason is the system's lower-case reason for EACCES, not the window text "Permiso
        // denegado".
        QTest::newRow("denied") << D << Read::Denied << S::Error << L::Same << "permiso denegado";
        QTest::newRow("a stand-in's failure, no system reason")
            << QString() << Read::StandIn << S::Error << L::Same << "No se puede crear el componente de hash";
        // The four failures where the file changed or was held for writing all give Changed, not
        // Error. Their reason is the failure's own text.
        QTest::newRow("changed while read")
            << D << Read::ChangedWhile << S::Changed << L::Same << "el archivo cambió mientras se leía";
        QTest::newRow("keeps changing")
            << QString() << Read::KeepsChanging << S::Changed << L::Same << "el archivo está cambiando";
        QTest::newRow("held open for writing") << D << Read::OpenForWriting << S::Changed << L::Same
                                               << "otro programa lo tiene abierto para escribir";
        QTest::newRow("opened for writing meanwhile")
            << D << Read::OpenedWhile << S::Changed << L::Same
            << "otro programa lo abrió para escribir mientras se leía";
        QTest::newRow("stopped") << D << Read::Cancelled << S::Unread << L::Same << "Lectura cancelada";
    }
    void judge()
    {
        QFETCH(QString, tag);
        QFETCH(Read, read);
        const platform::Status failure = failureOf(read);
        const verdict::Outcome outcome = verdict::judge(tag, D, failure);
        QTEST(outcome.state, "state");
        QTEST(outcome.letterCase, "letterCase");
        QTEST(outcome.reason, "reason");
        QCOMPARE(outcome.tag, tag);
        QCOMPARE(outcome.digest, failure ? QString() : D);
        // failed() is true exactly for Error and Changed. Different and Unread are not failures by
        // this rule.
        QCOMPARE(outcome.failed(),
            outcome.state == verdict::State::Error || outcome.state == verdict::State::Changed);
    }

    void caseNote_data()
    {
        QTest::addColumn<verdict::LetterCase>("letterCase");
        QTest::addColumn<QString>("note");
        QTest::newRow("same") << verdict::LetterCase::Same << QString();
        QTest::newRow("lower") << verdict::LetterCase::Lower << "en minúsculas";
        QTest::newRow("mixed") << verdict::LetterCase::Mixed << "en mayúsculas y minúsculas";
    }
    void caseNote()
    {
        QFETCH(verdict::LetterCase, letterCase);
        QTEST(verdict::caseNote(letterCase), "note");
    }

    // A rename's failure, in the system's words and with what only this program knows.
    void renameFailure_data()
    {
        // A row with err 0 uses changedAfterReading, because no errno describes a file that
        // changed after its read.
        QTest::addColumn<int>("err"); // 0: the file changed after its read
        QTest::addColumn<QString>("reason");
        const QString newPath = QStringLiteral("/datos/informe_") + D + QStringLiteral(".pdf");
        // The reason names only the last part of the new path, "informe_<D>.pdf", and says that
        // both files are left as they were.
        QTest::newRow("name taken") << EEXIST
                                    << QStringLiteral(
                                           "ya existe «informe_%1.pdf»; los dos archivos quedan como "
                                           "estaban")
                                           .arg(D);
        // 44 is 8 characters for "informe_", plus 32 for D, plus 4 for ".pdf". The folder
        // "/datos/" is not counted.
        QTest::newRow("name too long")
            << ENAMETOOLONG << "el nombre es demasiado largo (el nombre nuevo tiene 44 caracteres)";
        QTest::newRow("denied") << EACCES << "permiso denegado";
        QTest::newRow("gone") << ENOENT << "no existe el archivo o la carpeta";
        QTest::newRow("read-only") << EROFS << "el sistema de archivos es de solo lectura";
        QTest::newRow("changed after its read") << 0 << "el archivo cambió después de leerlo";
    }
    void renameFailure()
    {
        QFETCH(int, err);
        QFETCH(QString, reason);
        // For err 0, the failure comes from changedAfterReading, so that row goes through the same
        // three functions.
        const platform::Failure failure
            = err ? platform::failureFromErrno(err) : platform::changedAfterReading();
        const QString newPath = QStringLiteral("/datos/informe_") + D + QStringLiteral(".pdf");
        QCOMPARE(verdict::renameFailureReason(failure, newPath), reason);
        // The text for the list is the reason after the fixed head "no se renombró: ".
        QCOMPARE(verdict::renameFailureText(failure, newPath), QStringLiteral("no se renombró: ") + reason);
        // Undoing says the same of the old name.
        const QString undone = verdict::undoFailureText(failure, newPath);
        QVERIFY2(undone.startsWith(QStringLiteral("No se pudo deshacer: ")), qPrintable(undone));
        // Undoing uses another head, but the rest must be exactly the reason that the rename would
        // give.
        QCOMPARE(undone.mid(QStringLiteral("No se pudo deshacer: ").size()), reason);
    }

    // A file reached by two names is met once; another file, even with the same inode on another
    // device, is not the same; a file forgotten (a rename undone) is met anew.
    void sameFile()
    {
        verdict::SameFile seen;
        // A SameFile that has noted nothing finds no earlier name.
        QCOMPARE(seen.earlier(fileAt(1, 10)), std::nullopt);
        seen.note(fileAt(1, 10), QStringLiteral("a.txt"));
        QCOMPARE(seen.earlier(fileAt(1, 10)), QStringLiteral("a.txt"));
        // The same inode on device 2 is not the noted file, and neither is inode 11 on device 1.
        QCOMPARE(seen.earlier(fileAt(2, 10)), std::nullopt);
        QCOMPARE(seen.earlier(fileAt(1, 11)), std::nullopt);
        // The first name stays: it is the one the file was worked on by.
        seen.note(fileAt(1, 10), QStringLiteral("enlace-duro.txt"));
        QCOMPARE(seen.earlier(fileAt(1, 10)), QStringLiteral("a.txt"));
        // After forget, the identity is unknown again, as it is after a rename is undone.
        seen.forget(fileAt(1, 10));
        QCOMPARE(seen.earlier(fileAt(1, 10)), std::nullopt);
        QCOMPARE(verdict::sameFileNote(QStringLiteral("a.txt")),
            QStringLiteral("es el mismo archivo que «a.txt», ya renombrado"));
    }

    // What stops a file before its read: the walk's finding in the system's words, a link met inside a
    // walk, anything but a regular file. A missing file is left to its open.
    void refusedUnread_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("belowLink");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("walkProblem");
        QTest::addColumn<QString>("notOpened");
        const int regular = int(platform::FileKind::Regular);
        // An empty path is reported by walkProblem with ENOENT's reason, even though nothing was
        // walked.
        QTest::newRow("empty name") << QString() << false << int(platform::FileKind::Missing)
                                    << "no existe el archivo o la carpeta" << QString();
        QTest::newRow("regular") << "a.txt" << false << regular << QString() << QString();
        // A missing regular path gives neither text, so reporting it is left to the open that
        // comes after.
        QTest::newRow("missing") << "a.txt" << false << int(platform::FileKind::Missing) << QString()
                                 << QString();
        // A folder passes walkProblem but notOpened refuses it with notRegularFile's reason.
        QTest::newRow("folder") << "a" << false << int(platform::FileKind::Folder) << QString()
                                << "no es un archivo común (carpeta, tubería, socket o dispositivo)";
        // A link met inside a walk is refused whether its target is a regular file or missing.
        QTest::newRow("link inside a walk")
            << "a.txt" << true << regular << QString() << texts::symbolicLinkNotFollowed();
        QTest::newRow("dangling link inside a walk") << "a.txt" << true << int(platform::FileKind::Missing)
                                                     << QString() << texts::symbolicLinkNotFollowed();
    }
    void refusedUnread()
    {
        QFETCH(QString, path);
        QFETCH(bool, belowLink);
        QFETCH(int, kind);
        batch::Input input;
        input.path = path;
        input.isLink = belowLink;
        input.target.kind = platform::FileKind(kind);
        // Only link rows get a Below. It is the folder "/", with a prefix length of 1 for the one
        // character of "/".
        if (belowLink) {
            auto root = platform::Folder::open(QStringLiteral("/"));
            QVERIFY(root.ok());
            input.below = platform::Below { root.value(), 1 };
        }
        // An empty optional reads as an empty string, so the rows use QString() for "nothing to
        // say".
        QTEST(verdict::walkProblem(input).value_or(QString()), "walkProblem");
        QTEST(verdict::notOpened(input).value_or(QString()), "notOpened");
    }
    // A problem the walk found is said with the system's reason when there is one.
    void walkProblemTakesTheSystemsReason()
    {
        batch::Input input;
        input.path = QStringLiteral("a.txt");
        input.problem = QStringLiteral("Permiso denegado");
        // Without problemReason, walkProblem returns the problem text as it stands.
        QCOMPARE(verdict::walkProblem(input), QStringLiteral("Permiso denegado"));
        input.problemReason = QStringLiteral("permiso denegado");
        // Once problemReason is set, it takes the place of the problem text.
        QCOMPARE(verdict::walkProblem(input), QStringLiteral("permiso denegado"));
    }

    // A file's list line, as md5sum, sha256sum and b2sum write it (with --tag: tagged); names with a
    // backslash, a line feed or a carriage return escaped and the line marked.
    void md5sumLine_data()
    {
        // -1 leads to a nullptr algorithm, and the rows show that this means MD5.
        QTest::addColumn<int>("algorithm"); // -1: none given, which is MD5
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("name");
        QTest::addColumn<verdict::LineForm>("form");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<QByteArray>("line");
        using F = verdict::LineForm;
        const int sha256 = int(digest::AlgorithmId::Sha256);
        const int blake2b = int(digest::AlgorithmId::Blake2b);
        // The SHA-256 and BLAKE2b digests of the empty input are computed here, so the rows need
        // not spell them out.
        const QString d256 = digest::digestOf(digest::algorithm(digest::AlgorithmId::Sha256), 32, "").value();
        const QString b256
            = digest::digestOf(digest::algorithm(digest::AlgorithmId::Blake2b), 32, "").value();
        // The plain form is the digest, two spaces, then the name. The lower flag only changes the
        // digest's letters.
        QTest::newRow("plain") << -1 << Empty << "a.txt" << F::Plain << false
                               << QByteArray("D41D8CD98F00B204E9800998ECF8427E  a.txt");
        QTest::newRow("plain, lower case") << -1 << Empty << "sub/a.txt" << F::Plain << true
                                           << QByteArray("d41d8cd98f00b204e9800998ecf8427e  sub/a.txt");
        // The tagged form is "ALGO (name) = digest". Given no algorithm, the word is MD5.
        QTest::newRow("tagged MD5") << -1 << Empty << "a.txt" << F::Tagged << false
                                    << QByteArray("MD5 (a.txt) = D41D8CD98F00B204E9800998ECF8427E");
        // Naming MD5 explicitly gives the same "MD5" word as passing nullptr.
        QTest::newRow("tagged MD5 from the table")
            << int(digest::AlgorithmId::Md5) << Empty << "a.txt" << F::Tagged << true
            << QByteArray("MD5 (a.txt) = d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("tagged SHA-256") << sha256 << d256 << "a.txt" << F::Tagged << true
                                        << "SHA256 (a.txt) = " + d256.toLower().toLatin1();
        QTest::newRow("plain SHA-256")
            << sha256 << d256 << "a.txt" << F::Plain << true << d256.toLower().toLatin1() + "  a.txt";
        // BLAKE2b's tag word carries its length, "BLAKE2b-256".
        QTest::newRow("shortened BLAKE2b") << blake2b << b256 << "a.txt" << F::Tagged << true
                                           << "BLAKE2b-256 (a.txt) = " + b256.toLower().toLatin1();
        // A backslash in the name is doubled, and the whole line gets one leading backslash:
        // a\b.txt gives "\<digest>  a\\b.txt".
        QTest::newRow("backslash") << -1 << Empty << "a\\b.txt" << F::Plain << true
                                   << QByteArray("\\d41d8cd98f00b204e9800998ecf8427e  a\\\\b.txt");
        // A line feed becomes \n and a carriage return becomes \r. In tagged form the mark goes
        // before "MD5", not before the name.
        QTest::newRow("line feed and carriage return")
            << -1 << Empty << "a\nb\r.txt" << F::Tagged << false
            << QByteArray("\\MD5 (a\\nb\\r.txt) = D41D8CD98F00B204E9800998ECF8427E");
        // A name that is not UTF-8 comes out as its original bytes, with no escape and no mark.
        QTest::newRow("not UTF-8") << -1 << Empty << platform::decodePath("caf\xe9.txt") << F::Plain << true
                                   << QByteArray("d41d8cd98f00b204e9800998ecf8427e  caf\xe9.txt");
    }
    void md5sumLine()
    {
        QFETCH(int, algorithm);
        QFETCH(QString, digest);
        QFETCH(QString, name);
        QFETCH(verdict::LineForm, form);
        QFETCH(bool, lower);
        const digest::Algorithm *chosen
            = algorithm < 0 ? nullptr : &digest::algorithm(digest::AlgorithmId(algorithm));
        QTEST(verdict::md5sumLine(chosen, digest, name, form, lower), "line");
    }

    // A line of several names is marked once when any of them is escaped.
    void resultLineMarksOnce()
    {
        // Each separator follows the name at the same place. With one separator, it sits between
        // the two names.
        QCOMPARE(verdict::resultLine({}, { QStringLiteral("a.txt"), QStringLiteral("b.txt") }, { " -> " }),
            QByteArray("a.txt -> b.txt"));
        // Both names are escaped, yet the line carries a single leading backslash.
        QCOMPARE(
            verdict::resultLine({}, { QStringLiteral("a\\.txt"), QStringLiteral("b\n.txt") }, { " -> " }),
            QByteArray("\\a\\\\.txt -> b\\n.txt"));
        // The second separator follows the last name. Only b\.txt needs escaping, yet the mark
        // goes at the very start of the line.
        QCOMPARE(verdict::resultLine({}, { QStringLiteral("a.txt"), QStringLiteral("b\\.txt") },
                     { ": es el mismo archivo que ", ", ya trabajado en esta orden" }),
            QByteArray("\\a.txt: es el mismo archivo que b\\\\.txt, ya trabajado en esta orden"));
    }

    // What fails a list once it is over, the first that applies; and what its bad lines say.
    void listProblem_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<int>("goodLines");
        QTest::addColumn<int>("checked");
        QTest::addColumn<bool>("missingLeftOut");
        // -1 means the list names no algorithm. Any other value is the algorithm whose name goes
        // into the text.
        QTest::addColumn<int>("untagged"); // -1: the list does not say
        QTest::addColumn<QString>("problem");
        const int sha256 = int(digest::AlgorithmId::Sha256);
        QTest::newRow("checked") << false << 3 << 3 << false << -1 << QString();
        // A read that stops early is reported even when every good line was checked, so it comes
        // before any other problem.
        QTest::newRow("cut short")
            << true << 3 << 3 << false << -1
            << "no se pudo leer toda la lista: error de lectura o escritura en el dispositivo";
        // With no good lines at all, being cut short still wins over "no line".
        QTest::newRow("cut short before any line")
            << true << 0 << 0 << false << -1
            << "no se pudo leer toda la lista: error de lectura o escritura "
               "en el dispositivo";
        QTest::newRow("no line") << false << 0 << 0 << false << -1
                                 << "no hay ninguna línea de HASH con el formato debido";
        // The algorithm's name goes after "HASH" in the text.
        QTest::newRow("no line, of a SHA-256 list")
            << false << 0 << 0 << false << sha256
            << "no hay ninguna línea de HASH SHA-256 con el formato debido";
        // A problem is raised only when nothing was checked and every file was left out because it
        // was missing.
        QTest::newRow("every file missing, left out")
            << false << 2 << 0 << true << -1
            << "no se comprobó ningún archivo: no existe ninguno de los que nombra";
        // With missing files not left out, a list where nothing was checked is not failed by
        // listProblem.
        QTest::newRow("nothing checked, missing not left out") << false << 2 << 0 << false << -1 << QString();
        // A single checked file is enough for no problem to be raised.
        QTest::newRow("some checked, missing left out") << false << 2 << 1 << true << -1 << QString();
    }
    void listProblem()
    {
        QFETCH(bool, cutShort);
        QFETCH(int, goodLines);
        QFETCH(int, checked);
        QFETCH(bool, missingLeftOut);
        QFETCH(int, untagged);
        verdict::ListEnd end;
        if (cutShort)
            end.failure = platform::failureFromErrno(EIO);
        end.goodLines = goodLines;
        end.checked = checked;
        end.missingLeftOut = missingLeftOut;
        end.untagged = untagged < 0 ? nullptr : &digest::algorithm(digest::AlgorithmId(untagged));
        QTEST(verdict::listProblem(end).value_or(QString()), "problem");
    }
    void listTexts()
    {
        const digest::Algorithm &sha256 = digest::algorithm(digest::AlgorithmId::Sha256);
        // A list that could not be opened is described by the system's reason alone.
        QCOMPARE(verdict::listNotOpened(platform::failureFromErrno(ENOENT)),
            QStringLiteral("no existe el archivo o la carpeta"));
        // With no algorithm, the text says only "HASH". With one, its name follows.
        QCOMPARE(verdict::malformedLine(3, nullptr),
            QStringLiteral("línea 3: no tiene el formato de una línea de HASH"));
        QCOMPARE(verdict::malformedLine(12, &sha256),
            QStringLiteral("línea 12: no tiene el formato de una línea de HASH SHA-256"));
        // A count of 1 takes the singular words, and the counts shown above 1 take the plural,
        // here up to 1234.
        QCOMPARE(verdict::malformedNote(1), QStringLiteral("1 línea mal formada"));
        QCOMPARE(verdict::malformedNote(1234), QStringLiteral("1234 líneas mal formadas"));
        QCOMPARE(verdict::malformedTotal(1), QStringLiteral("1 línea está mal formada"));
        QCOMPARE(verdict::malformedTotal(2), QStringLiteral("2 líneas están mal formadas"));
        QCOMPARE(verdict::unreadableTotal(1), QStringLiteral("1 archivo de la lista no se pudo leer"));
        QCOMPARE(verdict::unreadableTotal(3), QStringLiteral("3 archivos de la lista no se pudieron leer"));
        QCOMPARE(verdict::differingTotal(1), QStringLiteral("1 HASH calculado NO coincide"));
        QCOMPARE(verdict::differingTotal(2), QStringLiteral("2 HASH calculados NO coinciden"));
        // An algorithm name given to differingTotal goes between "HASH" and the rest of the text.
        QCOMPARE(verdict::differingTotal(1, QStringLiteral("SHA-256")),
            QStringLiteral("1 HASH SHA-256 calculado NO coincide"));
        QCOMPARE(verdict::differingTotal(2, QStringLiteral("BLAKE2b-256")),
            QStringLiteral("2 HASH BLAKE2b-256 calculados NO coinciden"));
        // The listed tag follows "en la lista " with no change to its letters.
        QCOMPARE(verdict::listedTagNote(Other), QStringLiteral("en la lista ") + Other);
    }
};

QTEST_GUILESS_MAIN(TestVerdict)
#include "tst_verdict.moc"
