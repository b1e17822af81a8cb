// Runs the built marbeto-cli on temporary folders and checks what it prints, its exit status and what
// it leaves on disk. Digests are checked against md5sum's.
#include "CliRun.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <fcntl.h>

#include <unistd.h>

namespace {

using clirun::Ran;
using clirun::runCli;

// The text corroborar prints in parentheses after "SIN HASH" for every name it does not read as
// tagged. It is kept here so the expected lines below can be built from it.
const QString NotTaggedText = QStringLiteral(
    "El Archivo seleccionado no corresponde con el formato de un archivo con HASH de Intercambio");

} // namespace

// script(1) needs a pseudo-terminal; some containers have none.
static bool pseudoTerminalAvailable()
{
    // O_NOCTTY keeps the new master from becoming the controlling terminal of the test process. A
    // failure to open it at all means no pseudo-terminal, so the function returns false.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    // The slave side can only be opened after both grantpt and unlockpt succeed. The && skips
    // unlockpt when grantpt has already failed.
    bool usable = ::grantpt(master) == 0 && ::unlockpt(master) == 0;
    if (usable) {
        const char *name = ::ptsname(master);
        // ptsname may return null. Opening the slave end proves the pair works end to end, not
        // merely that a master could be created.
        const int slave = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        usable = slave >= 0;
        if (slave >= 0)
            ::close(slave);
    }
    ::close(master);
    // The master is closed on every path once it was opened. Only the result of the checks leaves
    // the function.
    return usable;
}

// Each slot runs the built program in its own fresh temporary folder, passing relative names. It
// then compares what the program prints, its exit status and the files left behind with
// expectations built from md5sum digests.
class TestCli : public QObject
{
    Q_OBJECT

private:
    // This is replaced before each test in init(). Destroying the previous QTemporaryDir then
    // removes the previous folder, which is why tests that take away write permission give it back
    // at their end.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path(); }
    // This gives an absolute path for setting up files. The program itself is always given names
    // relative to folder(), so its output shows those relative names.
    QString at(const QString &name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void init()
    {
        // init() runs before every test function and before every data row, so each row also
        // starts from an empty folder.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void consultarPrintsDigestsInTheOrderGiven()
    {
        // The empty file, the name with a space and the name without an extension each exercise
        // one way a name or a content can be unusual.
        QVERIFY(writeFile(at(QStringLiteral("vacío.txt")), {}));
        QVERIFY(writeFile(at(QStringLiteral("con espacios.txt")), "hola\n"));
        QVERIFY(writeFile(at(QStringLiteral("sin_extension")), "sin punto"));
        // Larger than three reads, not a whole number of them.
        QVERIFY(writeFile(at(QStringLiteral("grande.bin")), randomBytes((3 << 20) + 12344)));
        // The leading dash only reaches the program as a file because it comes after "--" in the
        // arguments.
        QVERIFY(writeFile(at(QStringLiteral("-guion.txt")), "guion"));
        // grande.bin is listed twice. The program must print one line for each argument, in
        // argument order, without merging duplicates.
        const QStringList files { QStringLiteral("grande.bin"), QStringLiteral("vacío.txt"),
            QStringLiteral("con espacios.txt"), QStringLiteral("sin_extension"), QStringLiteral("grande.bin"),
            QStringLiteral("-guion.txt") };

        const Ran run
            = runCli(folder(), QStringList { QStringLiteral("consultar"), QStringLiteral("--") } + files);
        QVERIFY(run.finished);
        QCOMPARE(lines(run.err), QStringList());
        QCOMPARE(run.status, 0);
        // The expected lines are produced by md5sum over the same names, in the same order.
        QCOMPARE(lines(run.out), md5sumLines(folder(), files));
        // Reading changes nothing on disk.
        QCOMPARE(namesIn(folder()).size(), 5);
    }

    void outputIsTheSameWhateverTheJobs()
    {
        // The first file is the largest, so with several threads the later ones finish first.
        QStringList files;
        // 24 << 20 is 25,165,824 bytes, against at most 24,000 bytes for any later file. Parallel
        // runs therefore finish the later files first, and the printer must hold their lines back.
        QVERIFY(writeFile(at(QStringLiteral("00-grande.bin")), randomBytes(24 << 20)));
        files << QStringLiteral("00-grande.bin");
        for (int i = 1; i <= 24; ++i) {
            // Numbers are padded to two digits, so 1 gives "01.dat". The names then sort after
            // "00-grande.bin".
            const QString name = QStringLiteral("%1.dat").arg(i, 2, 10, QChar(u'0'));
            QVERIFY(writeFile(at(name), randomBytes(i * 1000)));
            files << name;
            // "falta.dat" does not exist and "." is a folder given without -r. Both are errors
            // placed between existing files, to check that errors also keep argument order.
            if (i == 5)
                files << QStringLiteral("falta.dat");
            if (i == 17)
                files << QStringLiteral(".");
        }

        const Ran one = runCli(folder(),
            QStringList { QStringLiteral("consultar"), QStringLiteral("-j"), QStringLiteral("1") } + files);
        QVERIFY(one.finished);
        // Status 2 is what a run with unreadable arguments returns, even though every other file
        // is still digested.
        QCOMPARE(one.status, 2);
        QCOMPARE(lines(one.err).size(), 2);
        QVERIFY(lines(one.err).at(0).startsWith(QStringLiteral("marbeto-cli: falta.dat: ")));
        QVERIFY(lines(one.err).at(1).startsWith(QStringLiteral("marbeto-cli: .: ")));
        // The reference output is the md5sum lines of only the files that exist, still in argument
        // order.
        QStringList present = files;
        present.removeAll(QStringLiteral("falta.dat"));
        present.removeAll(QStringLiteral("."));
        QCOMPARE(lines(one.out), md5sumLines(folder(), present));

        // The three cases are "-j 4" as two words, "-j4" glued, and no -j at all. Each must
        // reproduce the single-thread run byte for byte, on both output streams and in the status.
        for (const QStringList &jobs : { QStringList { QStringLiteral("-j"), QStringLiteral("4") },
                 QStringList { QStringLiteral("-j4") }, QStringList {} }) {
            const Ran many = runCli(folder(), QStringList { QStringLiteral("consultar") } + jobs + files);
            QVERIFY(many.finished);
            QCOMPARE(many.status, one.status);
            QCOMPARE(lines(many.out), lines(one.out));
            QCOMPARE(lines(many.err), lines(one.err));
        }
    }

    void generarTagsAsTheWindowDoes_data()
    {
        QTest::addColumn<QString>("name");
        // Worked example: "datos.tar.gz" becomes "datos_" + digest + ".tar.gz", because the name
        // splits at its first dot. For "copia_.txt" no second "_" is added. For ".perfil" the stem
        // is empty and the leading dot stays with the extension.
        QTest::addColumn<QString>("before"); // the tagged name is before + digest + after
        QTest::addColumn<QString>("after");
        QTest::newRow("plain") << QStringLiteral("informe.pdf") << QStringLiteral("informe_")
                               << QStringLiteral(".pdf");
        QTest::newRow("stem ends with _")
            << QStringLiteral("copia_.txt") << QStringLiteral("copia_") << QStringLiteral(".txt");
        QTest::newRow("several dots")
            << QStringLiteral("datos.tar.gz") << QStringLiteral("datos_") << QStringLiteral(".tar.gz");
        QTest::newRow("leading dot") << QStringLiteral(".perfil") << QStringLiteral("_")
                                     << QStringLiteral(".perfil");
        QTest::newRow("accents and spaces")
            << QStringLiteral("año 2026.v2.txt") << QStringLiteral("año 2026_") << QStringLiteral(".v2.txt");
        QTest::newRow("in a subfolder")
            << QStringLiteral("sub/nota.md") << QStringLiteral("sub/nota_") << QStringLiteral(".md");
    }
    void generarTagsAsTheWindowDoes()
    {
        QFETCH(QString, name);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The subfolder is created for every row, so the "sub/nota.md" row can write into it.
        // Other rows simply leave it empty.
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("sub")));
        // The name is appended to the random bytes so each row's content, and thus its digest,
        // differs.
        const QByteArray content = randomBytes(5000) + name.toUtf8();
        QVERIFY(writeFile(at(name), content));
        const QString digest = md5sumOf(folder(), name);
        // An MD5 digest in hex is 32 characters. Anything else means md5sumOf failed.
        QCOMPARE(digest.size(), 32);
        const QString tagged = before + digest + after;

        const Ran run = runCli(folder(), { QStringLiteral("generar"), name });
        QVERIFY(run.finished);
        QCOMPARE(lines(run.err), QStringList());
        QCOMPARE(run.status, 0);
        QCOMPARE(lines(run.out), QStringList { name + QStringLiteral(" -> ") + tagged });
        // generar renames rather than copies: the old name is gone and the tagged name holds the
        // same bytes.
        QVERIFY(!QFile::exists(at(name)));
        QCOMPARE(readFile(at(tagged)), content);
    }

    void generarRefusesBadFilesAndGoesOn()
    {
        QVERIFY(writeFile(at(QStringLiteral("primero.txt")), "primero"));
        QVERIFY(writeFile(at(QStringLiteral("sin_punto")), "sin punto"));
        QVERIFY(writeFile(at(QStringLiteral("tomado.txt")), "el que se quiere marcar"));
        // This is the exact name tomado.txt would be renamed to. It is created first with
        // different content, so the rename must be refused rather than overwrite it.
        const QString takenName = QStringLiteral("tomado_") + md5sumOf(folder(), QStringLiteral("tomado.txt"))
            + QStringLiteral(".txt");
        QVERIFY(writeFile(at(takenName), "otro archivo que ya tiene ese nombre"));
        // 220 + 4 = 224 characters is a valid name. Adding "_" and a 32-character digest makes
        // 257, past the usual 255-byte limit for one name, and the error message must report that
        // 257.
        const QString longName
            = QString(220, u'l') + QStringLiteral(".txt"); // fits; with a digest it does not
        QVERIFY(writeFile(at(longName), "largo"));
        // Opening a FIFO for reading waits for a writer. The program must notice it is not a
        // regular file before opening it.
        QVERIFY(makeFifo(at(QStringLiteral("tubo.fifo"))));
        QVERIFY(QDir(folder()).mkdir(QStringLiteral("carpeta.d")));
        QVERIFY(writeFile(at(QStringLiteral("último.txt")), "último"));
        const QString firstDigest = md5sumOf(folder(), QStringLiteral("primero.txt"));
        const QString lastDigest = md5sumOf(folder(), QStringLiteral("último.txt"));

        const QStringList files { QStringLiteral("primero.txt"), QStringLiteral("sin_punto"),
            QStringLiteral("falta.txt"), QStringLiteral("tomado.txt"), longName, QStringLiteral("tubo.fifo"),
            QStringLiteral("carpeta.d"), QStringLiteral("último.txt") };
        // The elapsed check under 10 s, against a 20 s timeout, shows that no argument stalled the
        // run for long, not merely that it ended.
        QElapsedTimer timer;
        timer.start();
        const Ran run
            = runCli(folder(), QStringList { QStringLiteral("generar") } + files, { .timeoutMs = 20000 });
        QVERIFY2(run.finished, "a pipe or a device held the program");
        QVERIFY(timer.elapsed() < 10000);
        // Only the first and last files are good. They are still renamed and reported in order,
        // while the six refusals between them go to standard error in argument order.
        QCOMPARE(run.status, 2);
        QCOMPARE(lines(run.out),
            (QStringList { QStringLiteral("primero.txt -> primero_%1.txt").arg(firstDigest),
                QStringLiteral("último.txt -> último_%1.txt").arg(lastDigest) }));
        const QString p = QStringLiteral("marbeto-cli: ");
        QCOMPARE(lines(run.err).size(), 6);
        QCOMPARE(lines(run.err).at(0),
            p + QStringLiteral("sin_punto: El archivo seleccionado no tiene ninguna extención válida"));
        QCOMPARE(lines(run.err).at(1), p + QStringLiteral("falta.txt: no existe el archivo o la carpeta"));
        QCOMPARE(lines(run.err).at(2),
            p + QStringLiteral("tomado.txt: no se renombró: ya existe «") + takenName
                + QStringLiteral("»; los dos archivos quedan como estaban"));
        QCOMPARE(lines(run.err).at(3),
            p + longName
                + QStringLiteral(": no se renombró: el nombre es demasiado largo (el nombre nuevo tiene %1 "
                                 "caracteres)")
                      .arg(longName.size() + 33));
        // The FIFO's message is checked only by prefix and by the words it must contain.
        QVERIFY(lines(run.err).at(4).startsWith(p + QStringLiteral("tubo.fifo: ")));
        QVERIFY(lines(run.err).at(4).contains(QStringLiteral("no es un archivo común")));
        QCOMPARE(
            lines(run.err).at(5), p + QStringLiteral("carpeta.d: es una carpeta; use -r para recorrerla"));

        // Nothing lost, nothing overwritten: every refused file is where it was, as it was.
        QCOMPARE(readFile(at(QStringLiteral("tomado.txt"))), QByteArray("el que se quiere marcar"));
        QCOMPARE(readFile(at(takenName)), QByteArray("otro archivo que ya tiene ese nombre"));
        QCOMPARE(readFile(at(QStringLiteral("sin_punto"))), QByteArray("sin punto"));
        QCOMPARE(readFile(at(longName)), QByteArray("largo"));
        QVERIFY(QFileInfo(at(QStringLiteral("tubo.fifo"))).isSymLink() == false);
        // Every refused file is still present under its old name, next to the two renamed ones.
        // Both lists are sorted so the comparison does not depend on listing order.
        QStringList expected { QStringLiteral("carpeta.d"), longName,
            QStringLiteral("primero_%1.txt").arg(firstDigest), QStringLiteral("sin_punto"), takenName,
            QStringLiteral("tomado.txt"), QStringLiteral("tubo.fifo"),
            QStringLiteral("último_%1.txt").arg(lastDigest) };
        expected.sort();
        QStringList present = namesIn(folder());
        present.sort();
        QCOMPARE(present, expected);
    }

    void corroborarReportsEachCase()
    {
        // The file exists only long enough to learn the digest of "contenido". It is removed so
        // that it does not join the checked set.
        QVERIFY(writeFile(at(QStringLiteral("a")), "contenido"));
        const QString digest = md5sumOf(folder(), QStringLiteral("a"));
        QVERIFY(QFile::remove(at(QStringLiteral("a"))));
        // This is a well-formed 32-character upper-case tag that does not match the content's
        // digest, so that name must be reported as DISTINTO.
        const QString wrong = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        const QString correct = QStringLiteral("bien_%1.txt").arg(digest);
        const QString changed = QStringLiteral("cambiado_%1.txt").arg(wrong);
        // A lower-case tag with the right digest is accepted, with the note "(en minúsculas)".
        const QString lower = QStringLiteral("minusculas_%1.txt").arg(digest.toLower());
        const QString glued = QStringLiteral("%1.txt").arg(digest); // no plain name at all
        for (const QString &name :
            { correct, changed, lower, glued, QStringLiteral("corto.txt"), QStringLiteral("sinpunto") })
            QVERIFY(writeFile(at(name), "contenido"));
        const QStringList files { correct, changed, lower, glued, QStringLiteral("corto.txt"),
            QStringLiteral("sinpunto") };
        // This snapshot of the names before the run is compared afterwards, to show that
        // corroborar without --cambiar renames nothing.
        const QStringList before = namesIn(folder());

        const Ran run = runCli(folder(), QStringList { QStringLiteral("corroborar") } + files);
        QVERIFY(run.finished);
        // Status 1 means all files were read and at least one differs. Here that is the "changed"
        // file alone, with no errors.
        QCOMPARE(run.status, 1);
        // The first argument is the digest found in the name, the second the digest computed from
        // the content.
        const QString differs = QStringLiteral(": DISTINTO (en el nombre %1, en el contenido %2)");
        QCOMPARE(lines(run.out),
            (QStringList { correct + QStringLiteral(": CORRECTO"), changed + differs.arg(wrong, digest),
                lower + QStringLiteral(": CORRECTO (en minúsculas)"),
                // Generation always writes "_" before the digest: a name without it is not tagged here.
                glued + QStringLiteral(": SIN HASH (") + NotTaggedText + u')',
                QStringLiteral("corto.txt: SIN HASH (") + NotTaggedText + u')',
                QStringLiteral("sinpunto: SIN HASH (") + NotTaggedText + u')' }));
        QCOMPARE(lines(run.err), QStringList());
        // Without --cambiar nothing is renamed.
        QCOMPARE(namesIn(folder()), before);

        // A file that cannot be read outweighs the ones that differ.
        const Ran withMissing = runCli(
            folder(), { QStringLiteral("corroborar"), changed, QStringLiteral("falta_%1.txt").arg(digest) });
        QVERIFY(withMissing.finished);
        // The missing file raises the status from 1 to 2, even though the other file only differs.
        QCOMPARE(withMissing.status, 2);
        QCOMPARE(lines(withMissing.out), QStringList { changed + differs.arg(wrong, digest) });
        QCOMPARE(lines(withMissing.err),
            QStringList {
                QStringLiteral("marbeto-cli: falta_%1.txt: no existe el archivo o la carpeta").arg(digest) });

        // A tag in lower case is the same digest: --cambiar leaves it.
        const Ran allCorrect
            = runCli(folder(), { QStringLiteral("corroborar"), QStringLiteral("--cambiar"), correct, lower });
        QVERIFY(allCorrect.finished);
        QCOMPARE(allCorrect.status, 0);
        QCOMPARE(lines(allCorrect.err), QStringList());
        QCOMPARE(namesIn(folder()), before);
    }

    void corroborarCambiarRetagsWhatDiffers()
    {
        const QString wrong = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
        QVERIFY(writeFile(at(QStringLiteral("x")), "nuevo contenido"));
        const QString digest = md5sumOf(folder(), QStringLiteral("x"));
        QVERIFY(QFile::remove(at(QStringLiteral("x"))));
        // The tag sits before ".final.pdf", and re-tagging must replace it in place, keeping
        // everything after it.
        const QString changed = QStringLiteral("informe_%1.final.pdf").arg(wrong);
        const QString correct = QStringLiteral("bien_%1.txt").arg(digest);
        // Re-tagging "blocked" would produce exactly "blocker", which already exists with other
        // content, so that rename must be refused.
        const QString blocked = QStringLiteral("bloqueado_%1.txt").arg(wrong);
        const QString blocker = QStringLiteral("bloqueado_%1.txt").arg(digest);
        for (const QString &name : { changed, correct, blocked })
            QVERIFY(writeFile(at(name), "nuevo contenido"));
        QVERIFY(writeFile(at(blocker), "el que ya estaba"));

        const Ran run = runCli(folder(),
            { QStringLiteral("corroborar"), QStringLiteral("--cambiar"), changed, correct, blocked });
        QVERIFY(run.finished);
        // Status 2 comes from the refused rename. The blocked file's DISTINTO line still goes to
        // standard output, just without "renombrado a".
        QCOMPARE(run.status, 2);
        const QString retagged = QStringLiteral("informe_%1.final.pdf").arg(digest);
        QCOMPARE(lines(run.out),
            (QStringList { changed
                    + QStringLiteral(": DISTINTO (en el nombre %1, en el contenido %2); "
                                     "renombrado a %3")
                          .arg(wrong, digest, retagged),
                correct + QStringLiteral(": CORRECTO"),
                blocked
                    + QStringLiteral(": DISTINTO (en el nombre %1, en el contenido %2)")
                          .arg(wrong, digest) }));
        QCOMPARE(lines(run.err).size(), 1);
        QVERIFY(lines(run.err).first().startsWith(
            QStringLiteral("marbeto-cli: %1: no se renombró: ya existe «%2»").arg(blocked, blocker)));
        // The re-tagged file still hashes to the digest, which shows the rename did not touch its
        // bytes.
        QCOMPARE(md5sumOf(folder(), retagged), digest);
        QCOMPARE(readFile(at(blocked)), QByteArray("nuevo contenido"));
        QCOMPARE(readFile(at(blocker)), QByteArray("el que ya estaba"));
        QStringList expected { retagged, correct, blocked, blocker };
        expected.sort();
        QCOMPARE(namesIn(folder()), expected);

        // Once re-tagged, the file checks as correct.
        const Ran again = runCli(folder(), { QStringLiteral("corroborar"), retagged });
        // A name produced by --cambiar passes a later corroborar with status 0.
        QCOMPARE(again.status, 0);
        QCOMPARE(lines(again.out), QStringList { retagged + QStringLiteral(": CORRECTO") });
    }

    void recursiveWalkIsSortedAndDoesNotLoop()
    {
        QDir dir(folder());
        // "vacía" is an empty folder and must add nothing to the output.
        QVERIFY(dir.mkpath(QStringLiteral("arbol/a/sub")));
        QVERIFY(dir.mkpath(QStringLiteral("arbol/vacía")));
        for (const char *name : { "arbol/b.txt", "arbol/B.txt", "arbol/a.txt", "arbol/.oculto",
                 "arbol/a/z.txt", "arbol/a/sub/y.txt", "suelto.txt" })
            QVERIFY(writeFile(at(QString::fromUtf8(name)), QByteArray(name)));
        // A link back up to the walked folder, and a second way into a folder already walked.
        QVERIFY(QFile::link(QStringLiteral(".."), at(QStringLiteral("arbol/a/sub/arriba"))));
        QVERIFY(QFile::link(QStringLiteral("a"), at(QStringLiteral("arbol/enlace"))));
        // The hidden name is left out, and said.
        const QStringList expected { QStringLiteral("arbol/B.txt"), QStringLiteral("arbol/a/sub/y.txt"),
            QStringLiteral("arbol/a/z.txt"), QStringLiteral("arbol/a.txt"), QStringLiteral("arbol/b.txt"),
            QStringLiteral("suelto.txt") };

        // Both spellings are tried, placed after the file names, so the option is accepted
        // wherever it appears.
        for (const QString &option : { QStringLiteral("-r"), QStringLiteral("--recursivo") }) {
            const Ran run = runCli(folder(),
                { QStringLiteral("consultar"), QStringLiteral("arbol"), QStringLiteral("suelto.txt"),
                    option },
                { .timeoutMs = 20000 });
            QVERIFY2(run.finished, "the walk did not end");
            QCOMPARE(lines(run.err),
                QStringList {
                    QStringLiteral("marbeto-cli: AVISO: 1 nombre oculto sin incluir (use --ocultos)") });
            QCOMPARE(run.status, 0);
            QCOMPARE(lines(run.out), md5sumLines(folder(), expected));
        }
        // A trailing separator on the folder does not double in the paths.
        const Ran slash = runCli(
            folder(), { QStringLiteral("-r"), QStringLiteral("consultar"), QStringLiteral("arbol/a/") });
        QCOMPARE(lines(slash.out),
            md5sumLines(folder(), { QStringLiteral("arbol/a/sub/y.txt"), QStringLiteral("arbol/a/z.txt") }));

        // generar over a tree renames exactly the listed files, once each.
        const Ran generated = runCli(
            folder(), { QStringLiteral("generar"), QStringLiteral("-r"), QStringLiteral("arbol/a") });
        QCOMPARE(generated.status, 0);
        // Two lines show that each file in arbol/a is renamed once, and that a file renamed during
        // the walk is not picked up again under its new name.
        QCOMPARE(lines(generated.out).size(), 2);
        QVERIFY(lines(generated.out).at(0).startsWith(QStringLiteral("arbol/a/sub/y.txt -> arbol/a/sub/y_")));
        QVERIFY(lines(generated.out).at(1).startsWith(QStringLiteral("arbol/a/z.txt -> arbol/a/z_")));
    }

    void unreadableFilesAndFoldersAreReportedAndLeftAlone()
    {
        // Root passes the permission checks this test depends on, so the program must run as
        // another user. Without setpriv there is no way to do that here.
        if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv(1) to drop to another user");
        // In Qt's permission flags, 0x7755 gives owner and user full access and group and others
        // read and search. The other user can then reach the files inside.
        QVERIFY(QFile::setPermissions(folder(), QFile::Permissions(0x7755)));
        // If the other user cannot run the program even for --version, the failure would lie in
        // the install location, not in the behaviour under test, so the test is skipped.
        if (runCli(folder(), { QStringLiteral("--version") }, { .unprivileged = true }).status != 0)
            QSKIP("the built program cannot be run by another user from where it lies");
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("arbol/cerrada")));
        QVERIFY(QDir(folder()).mkpath(QStringLiteral("solo_lectura")));
        QVERIFY(writeFile(at(QStringLiteral("secreto.txt")), "secreto"));
        QVERIFY(writeFile(at(QStringLiteral("legible.txt")), "legible"));
        QVERIFY(writeFile(at(QStringLiteral("arbol/cerrada/dentro.txt")), "dentro"));
        QVERIFY(writeFile(at(QStringLiteral("arbol/z.txt")), "z"));
        QVERIFY(writeFile(at(QStringLiteral("solo_lectura/quieto.txt")), "quieto"));
        const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        // secreto.txt and arbol/cerrada keep only owner write. The other user can neither read the
        // file nor list or enter the folder.
        QVERIFY(QFile::setPermissions(at(QStringLiteral("secreto.txt")), QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("legible.txt")), readable));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("arbol/z.txt")), readable));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("solo_lectura/quieto.txt")), readable));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("arbol/cerrada")), QFile::WriteOwner));
        // 0x5555 allows reading and searching but not writing for everyone. Nothing inside arbol
        // or solo_lectura can be renamed, though their files can still be read.
        QVERIFY(QFile::setPermissions(at(QStringLiteral("arbol")), QFile::Permissions(0x5555)));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("solo_lectura")), QFile::Permissions(0x5555)));

        const Ran read = runCli(folder(),
            { QStringLiteral("consultar"), QStringLiteral("-r"), QStringLiteral("secreto.txt"),
                QStringLiteral("arbol"), QStringLiteral("legible.txt") },
            { .unprivileged = true });
        QVERIFY(read.finished);
        // The two unreadable items produce status 2 and two errors. The readable files are still
        // digested, in walk and argument order: arbol/z.txt, then legible.txt.
        QCOMPARE(read.status, 2);
        QCOMPARE(lines(read.err),
            (QStringList { QStringLiteral("marbeto-cli: secreto.txt: permiso denegado"),
                QStringLiteral(
                    "marbeto-cli: arbol/cerrada: no se pudo leer la carpeta: permiso denegado") }));
        QCOMPARE(lines(read.out),
            md5sumLines(folder(), { QStringLiteral("arbol/z.txt"), QStringLiteral("legible.txt") }));

        const Ran renamed
            = runCli(folder(), { QStringLiteral("generar"), QStringLiteral("solo_lectura/quieto.txt") },
                { .unprivileged = true });
        QVERIFY(renamed.finished);
        QCOMPARE(renamed.status, 2);
        QCOMPARE(lines(renamed.out), QStringList());
        QCOMPARE(lines(renamed.err),
            QStringList { QStringLiteral("marbeto-cli: solo_lectura/quieto.txt: no se renombró: "
                                         "permiso denegado") });
        // The refused rename leaves quieto.txt under its original name, with no partial or extra
        // file beside it.
        QCOMPARE(namesIn(at(QStringLiteral("solo_lectura"))), QStringList { QStringLiteral("quieto.txt") });

        // Let the temporary folder be removed.
        QVERIFY(QFile::setPermissions(at(QStringLiteral("arbol")), QFile::Permissions(0x7700)));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("arbol/cerrada")), QFile::Permissions(0x7700)));
        QVERIFY(QFile::setPermissions(at(QStringLiteral("solo_lectura")), QFile::Permissions(0x7700)));
    }

    void nonRegularFilesAreRefusedWithoutBlocking_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("consultar") << QStringLiteral("consultar");
        QTest::newRow("corroborar") << QStringLiteral("corroborar");
    }
    void nonRegularFilesAreRefusedWithoutBlocking()
    {
        QFETCH(QString, command);
        // The tag-shaped name makes corroborar treat the FIFO as tagged, so it would try to read
        // it. Only checking the file's kind keeps it from waiting on the pipe.
        const QString fifo = QStringLiteral("tubo_0123456789ABCDEF0123456789ABCDEF.fifo");
        QVERIFY(makeFifo(at(fifo)));
        // A device under a name that corroborar would read as tagged.
        const QString device = QStringLiteral("disp_0123456789ABCDEF0123456789ABCDEF.dev");
        // The link resolves to a character device. Reading /dev/zero never reaches an end, so it
        // must be refused as not a regular file rather than read.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), at(device)));
        QVERIFY(writeFile(at(QStringLiteral("después.txt")), "después"));
        QElapsedTimer timer;
        timer.start();
        const Ran run = runCli(
            folder(), { command, fifo, device, QStringLiteral("después.txt") }, { .timeoutMs = 20000 });
        QVERIFY2(run.finished, "a pipe held the program");
        QVERIFY(timer.elapsed() < 10000);
        // The two refusals give status 2, in argument order, and después.txt is still digested
        // after them.
        QCOMPARE(run.status, 2);
        QCOMPARE(lines(run.err).size(), 2);
        QVERIFY(
            lines(run.err).at(0).startsWith(QStringLiteral("marbeto-cli: ") + fifo + QStringLiteral(": ")));
        QVERIFY(
            lines(run.err).at(1).startsWith(QStringLiteral("marbeto-cli: ") + device + QStringLiteral(": ")));
        for (const QString &line : lines(run.err))
            QVERIFY2(line.contains(QStringLiteral("no es un archivo común")), qPrintable(line));
        // The file after them is still worked on.
        QCOMPARE(lines(run.out).size(), 1);
        QVERIFY(lines(run.out).first().contains(QStringLiteral("después.txt")));
    }

    void badCommandLinesGiveUsageAndStatus2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Every row is a mistake on the command line: no command, an unknown option, an unknown
        // command, generar with no files, and a job count of 0.
        QTest::newRow("no command") << QStringList {};
        QTest::newRow("unknown option") << QStringList { QStringLiteral("consultar"),
            QStringLiteral("--rapido"), QStringLiteral("a.txt") };
        QTest::newRow("unknown command") << QStringList { QStringLiteral("borrar"), QStringLiteral("a.txt") };
        QTest::newRow("no files") << QStringList { QStringLiteral("generar") };
        QTest::newRow("bad -j") << QStringList { QStringLiteral("-j"), QStringLiteral("0"),
            QStringLiteral("consultar"), QStringLiteral("a.txt") };
    }
    void badCommandLinesGiveUsageAndStatus2()
    {
        QFETCH(QStringList, arguments);
        QVERIFY(writeFile(at(QStringLiteral("a.txt")), "a"));
        const Ran run = runCli(folder(), arguments);
        QVERIFY(run.finished);
        QCOMPARE(run.status, 2);
        QCOMPARE(lines(run.out), QStringList());
        // At least an error line prefixed with the program's name plus the usage line are
        // expected.
        QVERIFY(lines(run.err).size() >= 2);
        QVERIFY(lines(run.err).first().startsWith(QStringLiteral("marbeto-cli: ")));
        QVERIFY(lines(run.err).contains(QStringLiteral(
            "Uso: marbeto-cli [-r] [-j N] consultar|generar|corroborar [--cambiar] ARCHIVO...")));
        // Even the "generar" row must leave a.txt under its own name, since bad arguments stop the
        // program before any work.
        QCOMPARE(namesIn(folder()), QStringList { QStringLiteral("a.txt") });
    }

    void helpAndVersion()
    {
        const Ran version = runCli(folder(), { QStringLiteral("--version") });
        QCOMPARE(version.status, 0);
        // The version is compared exactly as one line on standard output.
        QCOMPARE(lines(version.out), QStringList { QStringLiteral("1.00.0002") });
        QCOMPARE(lines(version.err), QStringList());

        const Ran help = runCli(folder(), { QStringLiteral("--ayuda") });
        QCOMPARE(help.status, 0);
        QCOMPARE(lines(help.err), QStringList());
        // The help lines are joined so each command and option can be looked for anywhere in the
        // text.
        const QString text = lines(help.out).join(u'\n');
        for (const QString &word :
            { QStringLiteral("consultar"), QStringLiteral("generar"), QStringLiteral("corroborar"),
                QStringLiteral("--cambiar"), QStringLiteral("--recursivo"), QStringLiteral("-j N") })
            QVERIFY2(text.contains(word), qPrintable(word));
    }

    void progressOnlyOnATerminal()
    {
        // The two files make 4 MiB each, 8 MiB in all, the total the progress line is expected to
        // show.
        QVERIFY(writeFile(at(QStringLiteral("uno.bin")), randomBytes(4 << 20)));
        QVERIFY(writeFile(at(QStringLiteral("dos.bin")), randomBytes(4 << 20)));
        // The same environment is used for both runs, so the only difference between them is
        // whether standard error is a terminal.
        const clirun::Spawn noDelay { .environment = { "MARBETO_PROGRESO_MS=0" } };

        // Standard error is a file here: not a byte of progress, even with no delay.
        const Ran piped = runCli(folder(),
            { QStringLiteral("consultar"), QStringLiteral("-j1"), QStringLiteral("uno.bin"),
                QStringLiteral("dos.bin") },
            noDelay);
        QCOMPARE(piped.status, 0);
        QCOMPARE(piped.err, QByteArray());
        QCOMPARE(lines(piped.out).size(), 2);

        // On a terminal (script(1) gives one) the line shows and is erased at the end.
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script(1) is not installed");
        if (!pseudoTerminalAvailable())
            QSKIP("no pseudo-terminal can be opened here");
        // script -q runs the command quietly in a pseudo-terminal, -e passes back its exit status,
        // and -c gives the command for the shell. The path is single-quoted for that shell, and
        // the typescript goes to /dev/null.
        const Ran onTerminal = clirun::spawn(QFile::encodeName(folder()),
            { "script", "-qec", "'" + clirun::Cli + "' consultar -j1 uno.bin dos.bin", "/dev/null" },
            noDelay);
        QCOMPARE(onTerminal.status, 0);
        const QByteArray screen = onTerminal.out;
        // The pattern expects a carriage return to the start of the line, then file and MiB
        // counts, a percentage, and ESC[K to clear any leftover text from a longer earlier line.
        static const QRegularExpression line(
            QStringLiteral("\rmarbeto-cli: [12] de 2 archivos, \\d+ MiB de 8 MiB \\(\\d+ %\\)\033\\[K"));
        QVERIFY2(line.match(QString::fromUtf8(screen)).hasMatch(), screen.constData());
        // The run ends with a carriage return and ESC[K, so the last progress line is erased
        // before the shell prompt.
        QVERIFY(screen.endsWith("\r\033[K"));
        const QByteArray digestLine = md5sumLines(folder(), { QStringLiteral("dos.bin") }).first().toUtf8();
        // On the terminal, progress and the digest lines share one stream, so dos.bin's md5sum
        // line is only checked as contained in it.
        QVERIFY(screen.contains(digestLine));
    }
};

// QTEST_GUILESS_MAIN builds main() with a QCoreApplication, so the tests run without any display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
