// Situations in which a tag could lie: each is built in a temporary folder, marbeto-cli is run on it
// with raw byte arguments, and the folder's exact listing (bytes of names and contents) is checked
// afterwards with the status and the message.
#include "cli/FileWork.h"
#include "cli/Inputs.h"
#include "digest/HashStream.h"

#include "RawRun.h"

#include <QtTest>

namespace {

using namespace rawrun;

using Setup = std::function<void(Fixture &, Listing &expected)>;

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(cli::Command)
using Change = std::function<void(const QByteArray &)>;
Q_DECLARE_METATYPE(Change)

class TestCliTruth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: a folder, the arguments, and the listing, status and messages that must follow.
    void situations_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err"); // a part of standard error; empty: nothing at all

        const QByteArray acta = "Acta de la reunión del consejo 2024.docx";
        QTest::newRow("descriptive name is not a tag") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path(acta), "acta"));
            e[acta] = "acta";
        }) << QList<QByteArray> { "corroborar", "--cambiar", "-r", "." }
                                                       << 1
                                                       << "./" + acta
                + ": SIN HASH (El Archivo seleccionado no corresponde con el formato de un archivo con "
                  "HASH de Intercambio)\n" << QByteArray();

        const QByteArray latin1 = "inf\xf3rme.pdf";
        const QByteArray lookAlike = "inf\xef\xbf\xbdrme.pdf";
        QTest::newRow("latin-1 name keeps its bytes, look-alike untouched")
            << Setup([=](Fixture &f, Listing &e) {
                   QVERIFY(put(f.path(latin1), "latino"));
                   QVERIFY(put(f.path(lookAlike), "otro"));
                   e["inf\xf3rme_" + md5("latino") + ".pdf"] = "latino";
                   e[lookAlike] = "otro";
               })
            << QList<QByteArray> { "generar", latin1 } << 0
            << latin1 + " -> inf\xf3rme_" + md5("latino") + ".pdf\n"
            << QByteArray();

        QTest::newRow("-r does not follow a link to a folder outside") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(::mkdir(f.path("arbol").constData(), 0755) == 0);
            QVERIFY(::mkdir(f.path("fuera").constData(), 0755) == 0);
            QVERIFY(put(f.path("fuera/ajeno.txt"), "ajeno"));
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

        QTest::newRow("a link is never renamed") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("datos.txt"), "datos"));
            QVERIFY(::symlink("datos.txt", f.path("vinculo.txt").constData()) == 0);
            e["datos_" + md5("datos") + ".txt"] = "datos";
            e["vinculo.txt"] = "-> datos.txt";
        }) << QList<QByteArray> { "generar", "-r", "." }
                                                 << 2 << "./datos.txt -> ./datos_" + md5("datos") + ".txt\n"
                                                 << QByteArray("./vinculo.txt: es un enlace simbólico");

        QTest::newRow("a name with its own digest is not tagged again") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("uno_" + md5("uno") + ".pdf"), "uno"));
            e["uno_" + md5("uno") + ".pdf"] = "uno";
        }) << QList<QByteArray> { "generar", "-r", "." } << 0
                                                                        << "./uno_" + md5("uno")
                + ".pdf: ya lleva su HASH\n" << QByteArray();

        QTest::newRow("the same file named twice is tagged once") << Setup([=](Fixture &f, Listing &e) {
            QVERIFY(put(f.path("dos.txt"), "dos"));
            e["dos_" + md5("dos") + ".txt"] = "dos";
        }) << QList<QByteArray> { "generar", "dos.txt", "./dos.txt" }
                                                                  << 0
                                                                  << "dos.txt -> dos_" + md5("dos")
                + ".txt\n./dos.txt: es el mismo archivo que dos.txt, ya trabajado en "
                  "esta orden\n" << QByteArray();

        QTest::newRow("names with a newline or a backslash are escaped as md5sum does")
            << Setup([=](Fixture &f, Listing &e) {
                   QVERIFY(put(f.path("a\\b\nc.txt"), "x"));
                   e["a\\b\nc.txt"] = "x";
               })
            << QList<QByteArray> { "consultar", "a\\b\nc.txt" } << 0 << "\\" + md5("x") + "  a\\\\b\\nc.txt\n"
            << QByteArray();
    }

    void situations()
    {
        QFETCH(Setup, setup);
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);

        Fixture fixture;
        Listing expected;
        setup(fixture, expected);
        const Ran ran = spawn(fixture.root, QList<QByteArray> { Cli } + arguments);
        QCOMPARE(ran.out, out);
        if (err.isEmpty())
            QCOMPARE(ran.err, QByteArray());
        else
            QVERIFY2(ran.err.contains(err), ran.err.constData());
        QCOMPARE(ran.status, status);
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

    void lostReportStopsTheRun()
    {
        QFETCH(bool, closedPipe);
        Fixture fixture;
        QVERIFY(put(fixture.path("a.txt"), "a"));
        QVERIFY(put(fixture.path("b.txt"), "b"));
        int fds[2] = { -1, -1 };
        if (closedPipe) {
            QCOMPARE(::pipe(fds), 0);
            ::close(fds[0]);
        } else {
            fds[1] = ::open("/dev/full", O_WRONLY);
            QVERIFY(fds[1] >= 0);
        }
        const Ran ran = spawn(fixture.root, { Cli, "generar", "a.txt", "b.txt" }, fds[1]);
        ::close(fds[1]);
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
        const pid_t writer = ::fork();
        if (writer == 0) {
            // Blocks until a reader opens the pipe; then writes and exits 0.
            const int fd = ::open(fixture.path("tubo").constData(), O_WRONLY);
            _exit(fd >= 0 && ::write(fd, "x", 1) == 1 ? 0 : 3);
        }
        const Ran ran = spawn(fixture.root, { Cli, "consultar", "tubo" });
        QCOMPARE(ran.status, 2);
        QVERIFY2(ran.err.contains("no es un archivo común"), ran.err.constData());
        // The writer still waits: release it ourselves and see it end well.
        const int reader = ::open(fixture.path("tubo").constData(), O_RDONLY);
        char byte = 0;
        QCOMPARE(::read(reader, &byte, 1), ssize_t(1));
        ::close(reader);
        int status = 0;
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Redirected into the folder it tags, the program does not tag its own half-written output.
    void ownOutputIsNotRead()
    {
        Fixture fixture;
        QVERIFY(put(fixture.path("doc.txt"), "doc"));
        const int out = ::open(fixture.path("salida.log").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(out >= 0);
        const Ran ran = spawn(fixture.root, { Cli, "generar", "-r", "." }, out);
        ::close(out);
        QCOMPARE(ran.status, 2);
        QVERIFY2(ran.err.contains("./salida.log: es el archivo en el que marbeto-cli escribe"),
            ran.err.constData());
        const Listing listing = fixture.listing();
        QVERIFY(listing.count("salida.log"));
        QVERIFY(listing.count("doc_" + md5("doc") + ".txt"));
    }

    // With no room for threads the work goes on on the main thread.
    void scarceThreadsDoNotAbort()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the program as another user with a process limit");
        Fixture fixture;
        QCOMPARE(::chmod(fixture.root.constData(), 0755), 0);
        QByteArray expectedOut;
        QList<QByteArray> arguments { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
            "prlimit", "--nproc=1", "--", Cli, "-j", "16", "consultar" };
        for (const QByteArray name : { "1", "2", "3", "4", "5" }) {
            QVERIFY(put(fixture.path(name), name));
            arguments.append(name);
            expectedOut += md5(name) + "  " + name + '\n';
        }
        const Ran ran = spawn(fixture.root, arguments);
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
        const auto appended = [](const QByteArray &path) {
            const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
            QCOMPARE(::write(fd, "+", 1), ssize_t(1));
            ::close(fd);
        };
        const auto truncated = [](const QByteArray &path) { QCOMPARE(::truncate(path.constData(), 1), 0); };
        const auto replaced = [](const QByteArray &path) {
            QVERIFY(put(path + ".nuevo", "otro contenido"));
            QCOMPARE(::rename((path + ".nuevo").constData(), path.constData()), 0);
        };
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
        const QByteArray name = command == cli::Command::Generar ? QByteArray("informe.pdf")
                                                                 : "informe_" + QByteArray(32, '0') + ".pdf";
        const QByteArray path = fixture.path(name);
        QVERIFY(put(path, "contenido leído"));

        cli::Options options;
        options.command = command;
        options.retag = command == cli::Command::Corroborar;
        const auto plans = cli::planAll(options, cli::expandInputs({ platform::decodePath(path) }, false));
        QCOMPARE(plans.size(), std::size_t(1));
        QVERIFY(plans.front().needsDigest());
        auto digested = digest::digestFile(platform::decodePath(path), platform::realHashedDataFactory());
        QVERIFY(digested.ok());
        cli::DigestResult result;
        result.digest = digested->digest;
        result.file = std::move(digested->file);

        change(path);
        const Listing before = fixture.listing();
        const cli::Outcome outcome = cli::complete(options, plans.front(), result);
        QCOMPARE(outcome.status, cli::Failed);
        QCOMPARE(outcome.err.size(), 1);
        QVERIFY2(outcome.err.first().contains("el archivo cambió mientras se leía"),
            outcome.err.first().constData());
        QCOMPARE(fixture.listing(), before);
    }

    // A file that changes while it is read gives no digest at all.
    void changedWhileRead()
    {
        Fixture fixture;
        const QByteArray path = fixture.path("grande.bin");
        QVERIFY(put(path, QByteArray(3 << 20, 'x')));
        auto opened
            = platform::OpenedFile::open(platform::decodePath(path), platform::OpenedFile::Access::Read);
        QVERIFY(opened.ok());
        QCOMPARE(::truncate(path.constData(), 1 << 20), 0);
        platform::HashedData hashed;
        hashed.setAlgorithm(platform::HashedData::CAPICOM_HASH_ALGORITHM_MD5);
        const auto failure = digest::hashOpenedFile(*opened.value(), hashed);
        QVERIFY(failure.has_value());
        QVERIFY(failure->description.contains(QStringLiteral("el archivo cambió mientras se leía")));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestCliTruth test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestChangedBeforeRename test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_cli_truth.moc"
