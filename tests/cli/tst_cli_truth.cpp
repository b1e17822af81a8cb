// Situations in which a tag could lie: each is built in a temporary folder, marbeto-cli is run on it
// with raw byte arguments, and the folder's exact listing (bytes of names and contents) is checked
// afterwards with the status and the message.
#include "batch/FileWalk.h"
#include "cli/PlanAndComplete.h"
#include "cli/Run.h"
#include "digest/HashStream.h"

#include "RawRun.h"
#include "TestSupport.h"

#include <QtTest>

#include <pty.h>

namespace {

using namespace rawrun;

using Setup = std::function<void(Fixture &, Listing &expected)>;

} // namespace

// Registers the row-building callback type with Qt's meta-type system, which QTest::addColumn and
// QFETCH need before a std::function can be stored in a data row.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(cli::Command)
using Change = std::function<void(const QByteArray &)>;
// Same registration for Change, the callback TestChangedBeforeRename uses to alter a file between
// its digest and the call to complete.
Q_DECLARE_METATYPE(Change)

class TestCliTruth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: a folder, the arguments, and the listing, status and messages that must follow.
    void situations_data()
    {
        // The setup callback creates the folder's files and, in the same place, writes into the
        // expected listing what the folder must hold once the run is over.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err"); // a part of standard error; empty: nothing at all

        // A name with spaces, accents and digits but no tag. corroborar --cambiar must report it
        // on standard output as having no hash, exit with 1, and leave both its name and its bytes
        // as they were.
        const QByteArray acta = "Acta de la reunión del consejo 2024.docx";
        QTest::newRow("descriptive name is not a tag") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path(acta), "acta"));
            e[acta] = "acta";
        }) << QList<QByteArray> { "corroborar", "--cambiar", "-r", "." }
                                                       << 1
                                                       << "./" + acta
                + ": SIN HASH (El Archivo seleccionado no corresponde con el formato de un archivo con "
                  "HASH de Intercambio)\n" << QByteArray();

        // The byte 0xF3 is not valid UTF-8 on its own, so this name survives only if the program
        // passes it through as raw bytes.
        const QByteArray latin1 = "inf\xf3rme.pdf";
        // A second file whose name differs from the first only in those bytes. It is not named on
        // the command line, so the expected listing keeps it unchanged.
        const QByteArray lookAlike = "inf\xef\xbf\xbdrme.pdf";
        QTest::newRow("latin-1 name keeps its bytes, look-alike untouched")
            << Setup([=](Fixture &f, Listing &e) {
                   QVERIFY(put(f.path(latin1), "latino"));
                   QVERIFY(put(f.path(lookAlike), "otro"));
                   // The tag goes between stem and extension and the 0xF3 byte is kept:
                   // "inf\xf3rme.pdf" becomes "inf\xf3rme_<md5 of latino>.pdf". The report line
                   // echoes the same raw bytes.
                   e["inf\xf3rme_" + md5("latino") + ".pdf"] = "latino";
                   e[lookAlike] = "otro";
               })
            << QList<QByteArray> { "generar", latin1 } << 0
            << latin1 + " -> inf\xf3rme_" + md5("latino") + ".pdf\n"
            << QByteArray();

        // In this test's listing a folder appears with a trailing slash and no content, and a
        // symbolic link appears as "-> " followed by its target.
        QTest::newRow("-r does not follow a link to a folder outside") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(::mkdir(f.path("arbol").constData(), 0755) == 0);
            QVERIFY(::mkdir(f.path("fuera").constData(), 0755) == 0);
            QVERIFY(put(f.path("fuera/ajeno.txt"), "ajeno"));
            // The link sits inside the walked tree but points to a sibling folder. The row expects
            // status 0, no standard error and ajeno.txt untouched, so the walk neither enters the
            // link nor reports it.
            QVERIFY(::symlink("../fuera", f.path("arbol/enlace").constData()) == 0);
            QVERIFY(put(f.path("arbol/propio.txt"), "propio"));
            e["arbol/"] = {};
            e["arbol/enlace"] = "-> ../fuera";
            e["arbol/propio_" + md5("propio") + ".txt"] = "propio";
            e["fuera/"] = {};
            e["fuera/ajeno.txt"] = "ajeno";
        }) << QList<QByteArray> { "generar", "-r", "arbol" } << 0
                                                                       << "arbol/propio.txt -> arbol/propio_"
                + md5("propio") + ".txt\n" << QByteArray();

        // Unlike a link to a folder, a link to a regular file found by -r is reported on standard
        // error and makes the status 2. The real file beside it is still tagged.
        QTest::newRow("a link is never renamed") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("datos.txt"), "datos"));
            QVERIFY(::symlink("datos.txt", f.path("vinculo.txt").constData()) == 0);
            e["datos_" + md5("datos") + ".txt"] = "datos";
            e["vinculo.txt"] = "-> datos.txt";
        }) << QList<QByteArray> { "generar", "-r", "." }
                                                 << 2 << "./datos.txt -> ./datos_" + md5("datos") + ".txt\n"
                                                 << QByteArray("./vinculo.txt: es un enlace simbólico");

        // The name already carries the md5 of its content, so generar only reports this on
        // standard output and the status stays 0.
        QTest::newRow("a name with its own digest is not tagged again") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("uno_" + md5("uno") + ".pdf"), "uno"));
            e["uno_" + md5("uno") + ".pdf"] = "uno";
        }) << QList<QByteArray> { "generar", "-r", "." } << 0
                                                                        << "./uno_" + md5("uno")
                + ".pdf: ya lleva su HASH\n" << QByteArray();

        // Both arguments resolve to the same file. The first is renamed; the second is reported on
        // standard output as already done in this run. The status stays 0 instead of failing on a
        // path that no longer exists.
        QTest::newRow("the same file named twice is tagged once") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("dos.txt"), "dos"));
            e["dos_" + md5("dos") + ".txt"] = "dos";
        }) << QList<QByteArray> { "generar", "dos.txt", "./dos.txt" }
                                                                  << 0
                                                                  << "dos.txt -> dos_" + md5("dos")
                + ".txt\n./dos.txt: es el mismo archivo que dos.txt, ya trabajado en "
                  "esta orden\n" << QByteArray();

        // A 32-character tag that the row expects to differ from the content's digest, so the name
        // looks tagged, but wrongly.
        const QByteArray zeros(32, '0');
        QTest::newRow("a name with another tag is not given a second one")
            << Setup([=](Fixture &f, Listing &e) {
                   // generar refuses to add a second tag. The status is 1, the message gives both
                   // values and points to corroborar --cambiar, and the file keeps its name.
                   QVERIFY(put(f.path("f_" + zeros + ".dat"), "f"));
                   e["f_" + zeros + ".dat"] = "f";
               })
            << QList<QByteArray> { "generar", "f_" + zeros + ".dat" } << 1
            << "f_" + zeros + ".dat: ya lleva un HASH distinto (en el nombre " + zeros + ", en el contenido "
                + md5("f") + "); no se le pone otro, use «corroborar --cambiar»\n"
            << QByteArray();

        // Lowering md5's result gives a tag that matches in every digit but not in case. It still
        // counts as the file's own: the program reports it with status 0 and does not rename the
        // file.
        QTest::newRow("a right tag in lower case is its own")
            << Setup([=](Fixture &f, Listing &e) {
                   QVERIFY(put(f.path("g_" + md5("g").toLower() + ".dat"), "g"));
                   e["g_" + md5("g").toLower() + ".dat"] = "g";
               })
            << QList<QByteArray> { "generar", "g_" + md5("g").toLower() + ".dat" } << 0
            << "g_" + md5("g").toLower() + ".dat: ya lleva su HASH (en minúsculas)\n"
            << QByteArray();

        // A single plain file that each empty-argument row must leave untouched, so the listing
        // check shows an empty argument is never widened to the current folder.
        const Setup oneFile = [](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("a.txt"), "a"));
            e["a.txt"] = "a";
        };
        // One row per command. Each expects status 2, nothing on standard output, and the
        // missing-file message with an empty name between its two colons.
        for (const QByteArray command : { "consultar", "corroborar", "generar" })
            QTest::addRow("an empty argument is a missing file, %s", command.constData())
                << oneFile << QList<QByteArray> { command, "" } << 2 << QByteArray()
                << QByteArray("marbeto-cli: : no existe el archivo o la carpeta\n");

        // The system's reason, not the windows' numbered text, and the next file is still worked on.
        QTest::newRow("a link that loops is said in the system's words") << Setup([](Fixture &f, Listing &e) {
            // A link to itself cannot be resolved. The row also expects a.txt, named after it, to
            // be renamed anyway.
            QVERIFY(::symlink("bucle.txt", f.path("bucle.txt").constData()) == 0);
            QVERIFY(put(f.path("a.txt"), "a"));
            e["bucle.txt"] = "-> bucle.txt";
            e["a_" + md5("a") + ".txt"] = "a";
        }) << QList<QByteArray> { "generar", "bucle.txt", "a.txt" } << 2
                                                                         << "a.txt -> a_" + md5("a")
                + ".txt\n" << QByteArray("marbeto-cli: bucle.txt: demasiados enlaces simbólicos seguidos\n");

        // A file a.txt with other content stands beside the CR name, so the digest of "r" shows
        // the exact name was opened with its CR kept. The expected line marks the escape with a
        // leading backslash and writes the CR as \r.
        QTest::newRow("a name ending in CR is escaped as md5sum does") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("a.txt\r"), "r"));
            QVERIFY(put(f.path("a.txt"), "otro"));
            e["a.txt\r"] = "r";
            e["a.txt"] = "otro";
        }) << QList<QByteArray> { "consultar", "a.txt\r" } << 0 << "\\" + md5("r") + "  a.txt\\r\n"
                                                                       << QByteArray();

        // comprobar must undo that escape, so the listed "a.txt\r" leads back to the file holding
        // "r", not to a.txt. The report line is escaped again.
        QTest::newRow("a list's own CR name is read back") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("a.txt\r"), "r"));
            QVERIFY(put(f.path("a.txt"), "otro"));
            QVERIFY(put(f.path("l.md5"), "\\" + md5("r") + "  a.txt\\r\n"));
            e["a.txt\r"] = "r";
            e["a.txt"] = "otro";
            e["l.md5"] = "\\" + md5("r") + "  a.txt\\r\n";
        }) << QList<QByteArray> { "comprobar", "l.md5" } << 0
                                                           << QByteArray("\\a.txt\\r: CORRECTO\n")
                                                           << QByteArray();

        // The first line's name has a NUL byte in the middle; the second line is well formed.
        const QByteArray nulList
            = md5("c") + "  contrato.pdf" + QByteArray(1, '\0') + ".bak\n" + md5("o") + "  otro.txt\n";
        // Only otro.txt appears on standard output. contrato.pdf, the name before the NUL, is
        // never checked, so the line is rejected whole rather than cut short. The malformed count
        // goes to standard error while the status stays 0.
        QTest::newRow("a NUL inside a listed name makes the line malformed")
            << Setup([=](Fixture &f, Listing &e) {
                   QVERIFY(put(f.path("contrato.pdf"), "c"));
                   QVERIFY(put(f.path("otro.txt"), "o"));
                   QVERIFY(put(f.path("l.md5"), nulList));
                   e["contrato.pdf"] = "c";
                   e["otro.txt"] = "o";
                   e["l.md5"] = nulList;
               })
            << QList<QByteArray> { "comprobar", "l.md5" } << 0 << QByteArray("otro.txt: CORRECTO\n")
            << QByteArray("1 línea está mal formada");

        // Same setup as the row for a link that is never renamed, checked here for the fuller
        // message. After the rename the link still names datos.txt, and the message gives the new
        // name between guillemets.
        QTest::newRow("a link left behind by a rename is said")
            << Setup([=](Fixture &f, Listing &e) {
                   QVERIFY(put(f.path("datos.txt"), "datos"));
                   QVERIFY(::symlink("datos.txt", f.path("enlace.txt").constData()) == 0);
                   e["datos_" + md5("datos") + ".txt"] = "datos";
                   e["enlace.txt"] = "-> datos.txt";
               })
            << QList<QByteArray> { "generar", "-r", "." } << 2
            << "./datos.txt -> ./datos_" + md5("datos") + ".txt\n"
            << "marbeto-cli: ./enlace.txt: el enlace sigue apuntando al nombre anterior; el archivo se "
               "renombró a "
               "«./datos_"
                + md5("datos") + ".txt» y el enlace no se cambia\n";

        // Read by the test itself while the rows are built. The program's digest must match this
        // whole content even though the kernel reports the file's size as 0.
        const QByteArray procVersion = slurp("/proc/version");
        QTest::newRow("a file the kernel sizes as 0 is read whole")
            << Setup([](Fixture &, Listing &) {}) << QList<QByteArray> { "consultar", "/proc/version" } << 0
            << md5(procVersion) + "  /proc/version\n"
            << QByteArray();

        // sysfs says 4096 bytes of every such file; two of them go through the engine's lanes.
        const QByteArray address = "/sys/class/net/lo/address";
        const QByteArray mtu = "/sys/class/net/lo/mtu";
        // The row is added only when neither slurp result is "<?>", so its expected digests always
        // come from content the test could read.
        if (slurp(address) != "<?>" && slurp(mtu) != "<?>")
            QTest::newRow("files the kernel sizes as 4096 are read for what they hold")
                << Setup([](Fixture &, Listing &) {}) << QList<QByteArray> { "consultar", address, mtu } << 0
                << md5(slurp(address)) + "  " + address + "\n" + md5(slurp(mtu)) + "  " + mtu + "\n"
                << QByteArray();

        // The backslash is doubled, the newline becomes \n, and the line gets a leading backslash:
        // "a\b<newline>c.txt" is listed as "\<md5>  a\\b\nc.txt".
        QTest::newRow("names with a newline or a backslash are escaped as md5sum does")
            << Setup([=](Fixture &f, Listing &e) {
                   QVERIFY(put(f.path("a\\b\nc.txt"), "x"));
                   e["a\\b\nc.txt"] = "x";
               })
            << QList<QByteArray> { "consultar", "a\\b\nc.txt" } << 0 << "\\" + md5("x") + "  a\\\\b\\nc.txt\n"
            << QByteArray();
    }

    // Runs one row: build the folder, run the program there with the row's raw arguments, then
    // check standard output exactly, standard error, the status, and the folder's full listing.
    void situations()
    {
        QFETCH(Setup, setup);
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);

        Fixture fixture;
        Listing expected;
        // setup must come before spawn, because it creates the files the program will see and
        // fills expected with what must be left afterwards.
        setup(fixture, expected);
        // The program path goes first as argv[0]. The arguments are byte arrays, so names reach
        // the program without any text decoding.
        const Ran ran = spawn(fixture.root, QList<QByteArray> { Cli } + arguments);
        QCOMPARE(ran.out, out);
        // An empty err means standard error must stay empty. Otherwise only the given part must
        // appear, which allows other text around the message.
        if (err.isEmpty())
            QCOMPARE(ran.err, QByteArray());
        else
            QVERIFY2(ran.err.contains(err), ran.err.constData());
        QCOMPARE(ran.status, status);
        // The listing is compared in every row, so a wrong rename is caught even when the status
        // and the messages look right.
        QCOMPARE(fixture.listing(), expected);
    }

    // A file another program holds open for writing is neither read nor renamed by a command that
    // renames; the commands that rename nothing read it as ever.
    void heldOpenForWriting_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        const QByteArray content = "escribiéndose";
        // Tagged with 32 zeros, which the content's digest does not match. corroborar therefore
        // has something to report, and corroborar --cambiar has something to rename.
        const QByteArray tagged = "informe_" + QByteArray(32, '0') + ".pdf";
        const QByteArray refused = ": otro programa lo tiene abierto para escribir\n";
        // generar and corroborar --cambiar would rename, so they refuse the file with status 2 and
        // print nothing on standard output. corroborar and consultar only read, and report as
        // usual.
        QTest::newRow("generar") << QByteArray("informe.pdf")
                                 << QList<QByteArray> { "generar", "informe.pdf" } << 2 << QByteArray()
                                 << "marbeto-cli: informe.pdf" + refused;
        QTest::newRow("corroborar --cambiar")
            << tagged << QList<QByteArray> { "corroborar", "--cambiar", tagged } << 2 << QByteArray()
            << "marbeto-cli: " + tagged + refused;
        QTest::newRow("corroborar") << tagged << QList<QByteArray> { "corroborar", tagged } << 1
                                    << tagged + ": DISTINTO (en el nombre " + QByteArray(32, '0')
                + ", en el contenido " + md5(content) + ")\n"
                                    << QByteArray();
        QTest::newRow("consultar") << QByteArray("informe.pdf")
                                   << QList<QByteArray> { "consultar", "informe.pdf" } << 0
                                   << md5(content) + "  informe.pdf\n"
                                   << QByteArray();
    }
    // A write handle stays open across the whole run, and every row must leave the folder
    // unchanged. The text written here must equal content in the data rows, since their expected
    // digests use it.
    void heldOpenForWriting()
    {
        QFETCH(QByteArray, name);
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        Fixture fixture;
        QVERIFY(put(fixture.path(name), "escribiéndose"));
        // O_CLOEXEC keeps the spawned program from inheriting this write handle.
        const int writer = ::open(fixture.path(name).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(writer >= 0);
        // The guard closes the handle when the function returns, including early returns from a
        // failed check.
        const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
        const Ran ran = spawn(fixture.root, QList<QByteArray> { Cli } + arguments);
        QCOMPARE(ran.out, out);
        QCOMPARE(ran.err, err);
        QCOMPARE(ran.status, status);
        QCOMPARE(fixture.listing(), (Listing { { name, "escribiéndose" } }));
    }

    // Another program opens the file for writing in the middle of its read: it gets in at once (the
    // lease is given back), and the file is not renamed. The other files go on as usual.
    void openedForWritingMidRead_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("other"); // read along with it, through the engine's lanes, or none
        // A wrong tag, so corroborar --cambiar would rename the file if its read finished
        // normally.
        const QByteArray tagged = "grande_" + QByteArray(32, '0') + ".bin";
        QTest::newRow("generar, one file")
            << QByteArray("grande.bin") << QList<QByteArray> { "generar" } << QByteArray();
        // Differs from the first row only by -j 2 and a second file, so the interruption is also
        // checked while two files are read at once.
        QTest::newRow("generar, two files")
            << QByteArray("grande.bin") << QList<QByteArray> { "-j", "2", "generar" }
            << QByteArray("otro.bin");
        QTest::newRow("corroborar --cambiar")
            << tagged << QList<QByteArray> { "corroborar", "--cambiar" } << QByteArray();
    }
    // The command runs in this process through cli::runCommandLine instead of being spawned, so
    // the WriterMidRead object created below is alive while the file is read.
    void openedForWritingMidRead()
    {
        QFETCH(QByteArray, name);
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, other);
        Fixture fixture;
        // Larger than a read, and than what is read ahead whole.
        const QByteArray content(3 << 20, 'x');
        // 3 << 20 is 3145728 bytes, 3 MiB.
        QVERIFY(put(fixture.path(name), content));
        Listing expected { { name, content } };
        QStringList commandLine;
        // The options are ASCII and go in as Latin-1. Paths are turned into text with
        // platform::decodePath instead.
        for (const QByteArray &argument : arguments)
            commandLine.append(QString::fromLatin1(argument));
        commandLine.append(platform::decodePath(fixture.path(name)));
        if (!other.isEmpty()) {
            QVERIFY(put(fixture.path(other), content + "y"));
            // For other = "otro.bin", chopped(4) drops ".bin", giving "otro_" + md5 of its content
            // + ".bin": the second file is renamed as usual.
            expected[other.chopped(4) + '_' + md5(content + "y") + ".bin"] = content + "y";
            commandLine.append(platform::decodePath(fixture.path(other)));
        }

        // Anonymous temporary files receive the run's standard output and error. The guard below
        // closes both, whichever check fails.
        std::FILE *out = std::tmpfile();
        std::FILE *err = std::tmpfile();
        QVERIFY(out && err);
        const auto closeStreams = qScopeGuard([=] {
            std::fclose(out);
            std::fclose(err);
        });
        int status = -1;
        {
            // The inner scope ends the writer's life right after the run. cameIn is checked while
            // it still exists, showing the other program did get write access during the run.
            const WriterMidRead writer(platform::decodePath(fixture.path(name)));
            status = cli::runCommandLine(commandLine, { out, err, false, {} });
            QVERIFY(writer.cameIn());
        }
        // Flushes and rewinds before reading, because the run wrote through the same FILE and left
        // its position at the end.
        const auto whole = [](std::FILE *stream) {
            std::fflush(stream);
            std::rewind(stream);
            QByteArray bytes;
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
                bytes.append(buffer, qsizetype(got));
            return bytes;
        };
        const QByteArray said = whole(err);
        // In every row the status is 2 and standard error holds exactly one line: only the
        // interrupted file failed.
        QCOMPARE(status, 2);
        QCOMPARE(said,
            "marbeto-cli: " + fixture.path(name)
                + ": otro programa lo abrió para escribir mientras se leía\n");
        // There is one " -> " line when a second file exists and none otherwise, so the
        // interrupted file is never reported as renamed.
        QCOMPARE(whole(out).count(" -> "), other.isEmpty() ? 0 : 1);
        QCOMPARE(fixture.listing(), expected);
    }

    // Standard output on a full disk or a closed pipe: the first lost report stops the run before the
    // next rename, and the status says so.
    void lostReportStopsTheRun_data()
    {
        QTest::addColumn<bool>("closedPipe");
        QTest::newRow("/dev/full") << false;
        QTest::newRow("closed pipe") << true;
    }

    // Two files, so the first rename's report can be lost before the second file is reached.
    void lostReportStopsTheRun()
    {
        QFETCH(bool, closedPipe);
        Fixture fixture;
        QVERIFY(put(fixture.path("a.txt"), "a"));
        QVERIFY(put(fixture.path("b.txt"), "b"));
        int fds[2] = { -1, -1 };
        // With the read end closed, writes to the pipe fail with EPIPE or raise SIGPIPE. /dev/full
        // fails every write with ENOSPC.
        if (closedPipe) {
            QCOMPARE(::pipe(fds), 0);
            ::close(fds[0]);
        } else {
            fds[1] = ::open("/dev/full", O_WRONLY);
            QVERIFY(fds[1] >= 0);
        }
        // The write end becomes the program's standard output. The test closes its own copy right
        // after.
        const Ran ran = spawn(fixture.root, { Cli, "generar", "a.txt", "b.txt" }, { .stdoutFd = fds[1] });
        ::close(fds[1]);
        // Status 2 and a write-error message on standard error show the loss was noticed, not
        // ignored.
        QCOMPARE(ran.status, 2);
        QVERIFY2(ran.err.contains("marbeto-cli: error de escritura"), ran.err.constData());
        // The first file's rename happened before its report was lost; the second was not touched.
        const Listing expected { { "a_" + md5("a") + ".txt", "a" }, { "b.txt", "b" } };
        QCOMPARE(fixture.listing(), expected);
    }

    // A pipe is refused without being opened, so a writer waiting on it is not killed by SIGPIPE.
    void aPipeIsNeverOpened()
    {
        Fixture fixture;
        QCOMPARE(::mkfifo(fixture.path("tubo").constData(), 0600), 0);
        // The child opens the FIFO for writing, which blocks until some reader opens it.
        const pid_t writer = ::fork();
        if (writer == 0) {
            // Blocks until a reader opens the pipe; then writes and exits 0.
            const int fd = ::open(fixture.path("tubo").constData(), O_WRONLY);
            // _exit leaves the forked child without running the parent's exit handlers. It exits
            // with 3 if the open or the write fails.
            _exit(fd >= 0 && ::write(fd, "x", 1) == 1 ? 0 : 3);
        }
        // consultar must refuse the FIFO with status 2. Opening it would have released the child
        // toward a read end that then goes away.
        const Ran ran = spawn(fixture.root, { Cli, "consultar", "tubo" });
        QCOMPARE(ran.status, 2);
        QVERIFY2(ran.err.contains("no es un archivo común"), ran.err.constData());
        // The writer still waits: release it ourselves and see it end well.
        const int reader = ::open(fixture.path("tubo").constData(), O_RDONLY);
        // Opening the read end here releases the child, and its single byte is read.
        char byte = 0;
        QCOMPARE(::read(reader, &byte, 1), ssize_t(1));
        ::close(reader);
        int status = 0;
        // The child must have exited normally with 0, which rules out both a death by signal and a
        // failed open or write.
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Redirected into the folder it tags, the program does not tag its own half-written output: the
    // walk leaves it out without a word.
    void ownOutputIsNotRead()
    {
        Fixture fixture;
        QVERIFY(put(fixture.path("doc.txt"), "doc"));
        // salida.log is created inside the walked folder and handed to the program as its standard
        // output before the run starts.
        const int out = ::open(fixture.path("salida.log").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(out >= 0);
        const Ran ran = spawn(fixture.root, { Cli, "generar", "-r", "." }, { .stdoutFd = out });
        ::close(out);
        // Status 0 and empty standard error: the walk passes over its own output file without
        // reporting it.
        QCOMPARE(ran.status, 0);
        QCOMPARE(ran.err, QByteArray());
        const Listing listing = fixture.listing();
        // salida.log keeps its name, and doc.txt is tagged as usual.
        QVERIFY(listing.count("salida.log"));
        QVERIFY(listing.count("doc_" + md5("doc") + ".txt"));
    }

    // Named by itself, the output file is refused with a reason and keeps its name.
    void ownOutputNamedIsRefused()
    {
        Fixture fixture;
        const int out = ::open(fixture.path("salida.log").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(out >= 0);
        // The output file is named directly here instead of being found by a walk. It is refused
        // with status 2.
        const Ran ran = spawn(fixture.root, { Cli, "generar", "salida.log" }, { .stdoutFd = out });
        ::close(out);
        QCOMPARE(ran.status, 2);
        QVERIFY2(ran.err.contains("es el archivo en el que marbeto-cli escribe"), ran.err.constData());
        QVERIFY(fixture.listing().count("salida.log"));
    }

    // A link met only after its file was renamed (in a later batch) is said as well.
    void linkMetAfterTheRename()
    {
        // Drives the planner directly, so the file's rename and the link's planning happen as
        // separate steps, the way separate batches would.
        Fixture fixture;
        QVERIFY(put(fixture.path("datos.txt"), "datos"));
        QCOMPARE(::symlink("datos.txt", fixture.path("enlace.txt").constData()), 0);
        cli::Options options;
        options.command = cli::Command::Generar;
        options.renames = true;
        cli::Planner planner(options);
        // The walk yields the two named paths in the given order: the file first, then the link.
        batch::FileWalk walk({ platform::decodePath(fixture.path("datos.txt")),
                                 platform::decodePath(fixture.path("enlace.txt")) },
            false);
        const cli::Plan file = planner.plan(walk.next().value());
        // renamed records the file's new name, and its result must be empty before the link is
        // planned.
        QVERIFY(planner.renamed(file, QStringLiteral("nuevo.txt")).isEmpty());
        const cli::Plan link = planner.plan(walk.next().value());
        // The link's plan is settled without any digest: status Failed with two messages, the last
        // saying the link points to the file's former name.
        QVERIFY(link.settled);
        QCOMPARE(link.settled->status, cli::Failed);
        QCOMPARE(link.settled->err.size(), 2);
        QVERIFY2(link.settled->err.last().contains("el enlace apunta al nombre que tenía"),
            link.settled->err.last().constData());
    }

    // Two runs writing to one pipe: every line arrives whole, however long the names.
    void twoRunsOnOnePipeKeepLinesWhole()
    {
        Fixture fixture;
        QSet<QByteArray> expected;
        for (const QByteArray folder : { "a", "b" }) {
            QCOMPARE(::mkdir(fixture.path(folder).constData(), 0755), 0);
            // 400 files per folder with names of about 160 bytes, so each report line is near 195
            // bytes and each run writes many of them.
            for (int i = 0; i < 400; ++i) {
                const QByteArray name = folder + '/' + QByteArray(150, 'n') + QByteArray::number(i) + ".txt";
                // Each file holds its own name, so its expected line is the md5 of the name, two
                // spaces, then the name.
                QVERIFY(put(fixture.path(name), name));
                expected.insert(md5(name) + "  " + name);
            }
        }
        // bash receives the program path as $0. Both runs start in the background and write into
        // the one pipe read by cat, so their lines can meet in it.
        const Ran ran = spawn(fixture.root,
            { "bash", "-c", R"(("$0" consultar -r a & "$0" consultar -r b & wait) | cat)", Cli });
        QCOMPARE(ran.status, 0);
        QCOMPARE(ran.err, QByteArray());
        // The final newline is dropped before splitting, so no empty last element is counted. A
        // line torn or merged by the other run fails the count or the set lookup.
        const QList<QByteArray> lines = ran.out.chopped(1).split('\n');
        QCOMPARE(lines.size(), expected.size());
        for (const QByteArray &line : lines)
            QVERIFY2(expected.contains(line), line.constData());
    }

    // A name cannot write to the terminal: its control characters are shown, on standard output when it
    // is a terminal and always on standard error; a file or a pipe gets the exact list.
    void namesDoNotReachTheTerminalRaw()
    {
        Fixture fixture;
        // The escape sequences (cursor up, erase line) and the CR would, if printed raw on a
        // terminal, wipe the real name and leave a fake tagged name on screen.
        const QByteArray forged = "x.txt\x1b[1A\r\x1b[2Kfalso_" + md5("otro") + ".txt";
        QVERIFY(put(fixture.path(forged), "x"));
        int master = -1;
        int slave = -1;
        // A pseudo-terminal pair: the slave end becomes the program's standard output, so the
        // program sees a terminal.
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The second argument does not exist and also carries an escape sequence. It produces the
        // message on standard error and the status 2.
        const Ran onTerminal
            = spawn(fixture.root, { Cli, "consultar", forged, "falta\x1b[2J.txt" }, { .stdoutFd = slave });
        ::close(slave);
        // The parent's copy of the slave end was closed above, so the reads stop once the
        // program's output has been drained.
        QByteArray shown;
        char buffer[4096];
        for (ssize_t got = 0; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, got);
        ::close(master);
        QCOMPARE(onTerminal.status, 2);
        // contains is used instead of equality, since a terminal may alter line endings. No ESC
        // may appear: it is shown as \x1B, and the CR as \r.
        QVERIFY2(!shown.contains('\x1b'), shown.constData());
        QVERIFY2(shown.contains("\\" + md5("x") + "  x.txt\\x1B[1A\\r\\x1B[2Kfalso_"), shown.constData());
        QVERIFY2(!onTerminal.err.contains('\x1b'), onTerminal.err.constData());
        QVERIFY2(onTerminal.err.contains("falta\\x1B[2J.txt"), onTerminal.err.constData());

        // Without a terminal the output is the exact md5sum-style list: escape bytes pass through
        // raw, and only the CR is escaped, with the leading backslash.
        const Ran toFile = spawn(fixture.root, { Cli, "consultar", forged });
        QCOMPARE(toFile.status, 0);
        QCOMPARE(toFile.out, "\\" + md5("x") + "  x.txt\x1b[1A\\r\x1b[2Kfalso_" + md5("otro") + ".txt\n");
        // md5sum reads that list back to the very file.
        const Ran checked = spawn(
            fixture.root, { "bash", "-c", R"("$0" consultar "$1" | md5sum -c --status)", Cli, forged });
        // md5sum -c --status exits 0 only if the listed name opens the file and its digest
        // matches.
        QCOMPARE(checked.status, 0);
    }

    // A list is input the person named: a pipe or FIFO is read like a file.
    void listsFromPipes_data()
    {
        QTest::addColumn<QByteArray>("script");
        // Process substitution gives the program a /dev/fd path to a pipe. The other rows hand it
        // the pipe as /dev/stdin and as "-".
        QTest::newRow("process substitution") << QByteArray(R"("$0" comprobar <(cat l.md5))");
        QTest::newRow("/dev/stdin") << QByteArray(R"(cat l.md5 | "$0" comprobar /dev/stdin)");
        QTest::newRow("-") << QByteArray(R"(cat l.md5 | "$0" comprobar -)");
    }
    void listsFromPipes()
    {
        QFETCH(QByteArray, script);
        Fixture fixture;
        QVERIFY(put(fixture.path("a.txt"), "a"));
        QVERIFY(put(fixture.path("l.md5"), md5("a") + "  a.txt\n"));
        const Ran ran = spawn(fixture.root, { "bash", "-c", script, Cli });
        QCOMPARE(ran.err, QByteArray());
        QCOMPARE(ran.out, QByteArray("a.txt: CORRECTO\n"));
        QCOMPARE(ran.status, 0);
    }

    // Input that never ends a line is refused, not held: the run ends with its reason, not an abort.
    void endlessLineEnds()
    {
        Fixture fixture;
        // /dev/zero never yields a newline. The run must stop with status 2 and its reason,
        // writing nothing to standard output.
        const Ran ran = spawn(fixture.root, { "bash", "-c", R"("$0" comprobar - < /dev/zero)", Cli });
        QCOMPARE(ran.status, 2);
        QCOMPARE(ran.out, QByteArray());
        QVERIFY2(ran.err.contains("no está hecho de líneas de texto"), ran.err.constData());
    }

    // With few file handles every file is still tagged (the files held open until their rename fit),
    // or digested (files read ahead many at a time fit too), whatever the threads.
    void fewFileHandles_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("jobs");
        QTest::newRow("generar") << QByteArray("generar") << QByteArray("2");
        QTest::newRow("consultar") << QByteArray("consultar") << QByteArray("2");
        QTest::newRow("consultar, 4 threads") << QByteArray("consultar") << QByteArray("4");
    }
    void fewFileHandles()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, jobs);
        Fixture fixture;
        QCOMPARE(::mkdir(fixture.path("d").constData(), 0755), 0);
        Listing expected { { "d/", {} } };
        QByteArray expectedOut;
        // 600 files against a limit of 64 descriptors, so the run cannot keep every file open at
        // once.
        for (int i = 0; i < 600; ++i) {
            const QByteArray content = "archivo " + QByteArray::number(i);
            QVERIFY(put(fixture.path("d/" + QByteArray::number(i) + ".txt"), content));
            if (command == "generar")
                expected["d/" + QByteArray::number(i) + '_' + md5(content) + ".txt"] = content;
            else
                expected["d/" + QByteArray::number(i) + ".txt"] = content;
        }
        // Built from expected in its iteration order, skipping the folder entry, so consultar's
        // output must come in that same order.
        for (const auto &[name, content] : expected)
            if (name != "d/")
                expectedOut += md5(content) + "  " + name + '\n';
        // ulimit -n 64 applies to the bash process and to the program it starts. $1 is the thread
        // count and $2 the command.
        const Ran ran = spawn(
            fixture.root, { "bash", "-c", R"(ulimit -n 64 && "$0" -j "$1" "$2" -r d)", Cli, jobs, command });
        QCOMPARE(ran.err, QByteArray());
        QCOMPARE(ran.status, 0);
        if (command == "consultar")
            QCOMPARE(ran.out, expectedOut);
        QCOMPARE(fixture.listing(), expected);
    }

    // With no room for threads the work goes on on the main thread.
    void scarceThreadsDoNotAbort()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the program as another user with a process limit");
        Fixture fixture;
        // The temporary root is made enterable for the unprivileged user the program runs as.
        QCOMPARE(::chmod(fixture.root.constData(), 0755), 0);
        QByteArray expectedOut;
        // LeakSanitizer needs a thread of its own at exit, which this limit refuses: no leak check here.
        const QByteArray noLeakCheck = "ASAN_OPTIONS=" + qgetenv("ASAN_OPTIONS") + ":detect_leaks=0";
        // prlimit --nproc=1 leaves that user at most one process or thread while -j 16 asks for
        // sixteen. Every digest must still come out in argument order with status 0.
        QList<QByteArray> arguments { "prlimit", "--nproc=1", "--", "env", noLeakCheck, Cli, "-j", "16",
            "consultar" };
        for (const QByteArray name : { "1", "2", "3", "4", "5" }) {
            QVERIFY(put(fixture.path(name), name));
            arguments.append(name);
            expectedOut += md5(name) + "  " + name + '\n';
        }
        const Ran ran = spawn(fixture.root, arguments, { .unprivileged = true });
        QCOMPARE(ran.err, QByteArray());
        QCOMPARE(ran.out, expectedOut);
        QCOMPARE(ran.status, 0);
    }
};

// The file is changed after its digest was taken and before the rename: nothing is renamed.
class TestChangedBeforeRename : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changes_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<cli::Command>("command");
        // Each change is a callback given the file's path. Appending keeps the inode and grows the
        // file by one byte.
        const auto appended = [](const QByteArray &path) {
            const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
            QCOMPARE(::write(fd, "+", 1), ssize_t(1));
            ::close(fd);
        };
        // Truncating to 1 byte shrinks the file in place.
        const auto truncated = [](const QByteArray &path) { QCOMPARE(::truncate(path.constData(), 1), 0); };
        // Writing a new file and renaming it over the path puts a different inode under the same
        // name.
        const auto replaced = [](const QByteArray &path) {
            QVERIFY(put(path + ".nuevo", "otro contenido"));
            QCOMPARE(::rename((path + ".nuevo").constData(), path.constData()), 0);
        };
        // Each change is paired with generar, which tags an untagged file, and some also with
        // corroborar --cambiar, which retags a wrongly tagged one.
        QTest::newRow("appended, generar") << Change(appended) << cli::Command::Generar;
        QTest::newRow("truncated, generar") << Change(truncated) << cli::Command::Generar;
        QTest::newRow("replaced, generar") << Change(replaced) << cli::Command::Generar;
        QTest::newRow("appended, corroborar --cambiar") << Change(appended) << cli::Command::Corroborar;
        QTest::newRow("replaced, corroborar --cambiar") << Change(replaced) << cli::Command::Corroborar;
    }

    void changes()
    {
        QFETCH(Change, change);
        QFETCH(cli::Command, command);
        Fixture fixture;
        // generar starts from an untagged name, and corroborar --cambiar from one tagged with
        // zeros that the content does not match, so both would rename.
        const QByteArray name = command == cli::Command::Generar ? QByteArray("informe.pdf")
                                                                 : "informe_" + QByteArray(32, '0') + ".pdf";
        const QByteArray path = fixture.path(name);
        QVERIFY(put(path, "contenido leído"));

        cli::Options options;
        options.command = command;
        options.retag = command == cli::Command::Corroborar;
        options.renames = true;
        batch::FileWalk walk({ platform::decodePath(path) }, false);
        // One path gives exactly one walk entry, and its plan must ask for a digest before
        // complete can act.
        const cli::Plan plan = cli::Planner(options).plan(walk.next().value());
        QVERIFY(!walk.next());
        QVERIFY(plan.needsDigest());
        // The opened file moves into result together with the digest, so complete receives the
        // very handle that was read.
        auto digested = digest::digestFile(platform::decodePath(path), platform::realHashedDataFactory());
        QVERIFY(digested.ok());
        batch::FileResult result;
        result.digest = digested->digest;
        result.file = std::move(digested->file);

        // The change falls after the digest and before complete. The listing is taken after the
        // change, so complete must leave it exactly as it is.
        change(path);
        const Listing before = fixture.listing();
        const cli::Outcome outcome = cli::complete(options, plan, result);
        QCOMPARE(outcome.status, cli::Failed);
        QCOMPARE(outcome.err.size(), 1);
        QVERIFY2(outcome.err.first().contains("el archivo cambió después de leerlo"),
            outcome.err.first().constData());
        QCOMPARE(fixture.listing(), before);
    }

    // A file that changes while it is read gives no digest at all.
    void changedWhileRead()
    {
        Fixture fixture;
        const QByteArray path = fixture.path("grande.bin");
        QVERIFY(put(path, QByteArray(3 << 20, 'x')));
        // The file is opened first and then cut from 3 MiB to 1 MiB, so it shrinks between opening
        // and hashing.
        auto opened
            = platform::OpenedFile::open(platform::decodePath(path), platform::OpenedFile::Access::Read);
        QVERIFY(opened.ok());
        QCOMPARE(::truncate(path.constData(), 1 << 20), 0);
        platform::HashedData hashed;
        hashed.setAlgorithm(platform::HashedData::CAPICOM_HASH_ALGORITHM_MD5);
        // hashOpenedFile gives an empty optional on success. Here it must give a failure whose
        // description says the file changed while being read.
        const auto failure = digest::hashOpenedFile(*opened.value(), hashed);
        QVERIFY(failure.has_value());
        QVERIFY(failure->description.contains(QStringLiteral("el archivo cambió mientras se leía")));
    }
};

int main(int argc, char *argv[])
{
    // Both test classes run in one process under one QCoreApplication. Each object lives in its
    // own block and is destroyed before the next one runs.
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestCliTruth test;
        // The qExec results are combined with OR, so the exit status is nonzero if either class
        // had a failure.
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestChangedBeforeRename test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_cli_truth.moc"
