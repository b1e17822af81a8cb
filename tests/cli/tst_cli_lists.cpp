// marbeto-cli among the other checksum tools: it reads the lists md5sum writes, its own lists pass
// md5sum -c, and a pasted digest can be compared with a file.
#include "RawRun.h"

#include <QElapsedTimer>
#include <QtTest>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace rawrun;

namespace {

// Names that a list must carry through unchanged.
const QList<QByteArray> Awkward { "con espacios.txt", "lat\xedn.txt", "dos\nl\xedneas.txt",
    "barra\\invertida.txt" };

// Runs md5sum with the given folder as its working directory, the arguments after the program
// name. A stdoutFd other than -1 is handed to spawn as the descriptor for standard output; the
// tests pass an open list file here, so md5sum writes the list itself.
Ran md5sum(const QByteArray &folder, const QList<QByteArray> &arguments, int stdoutFd = -1)
{
    return spawn(folder, QList<QByteArray> { "md5sum" } + arguments, { .stdoutFd = stdoutFd });
}

} // namespace

class TestCliLists : public QObject
{
    Q_OBJECT

private:
    // Points at the current test's fixture; every test reaches its temporary folder and its paths
    // through this pointer.
    Fixture *m_fixture = nullptr;
    // Owns that fixture. init replaces it before each test function and each data row, which
    // destroys the previous one, so no row sees another row's files.
    std::unique_ptr<Fixture> m_owned;

    // Creates each awkward name in the fixture with the content "contenido de " plus the name, so
    // every file has different contents, and returns the names for use as arguments. On failure
    // QVERIFY returns from the enclosing function, which a function returning a list cannot do, so
    // it runs inside an immediately called lambda.
    QList<QByteArray> awkwardFiles()
    {
        for (const QByteArray &name : Awkward)
            [&] { QVERIFY(put(m_fixture->path(name), "contenido de " + name)); }();
        return Awkward;
    }

private Q_SLOTS:
    void init()
    {
        m_owned = std::make_unique<Fixture>();
        m_fixture = m_owned.get();
    }

    // A list that pauses: what came before the pause is checked and written out at once, a half line
    // waits for its end, and the list goes on after the pause. Standard input and a FIFO alike; the
    // test keeps the writing end open while it reads the results.
    void pausedListIsHandedOn_data()
    {
        // The two rows differ only in how the list reaches comprobar: on descriptor 0 under the
        // name "-", or through the FIFO's path.
        QTest::addColumn<bool>("fifo");
        QTest::newRow("standard input") << false;
        QTest::newRow("FIFO") << true;
    }
    void pausedListIsHandedOn()
    {
        QFETCH(bool, fifo);
        QVERIFY(put(m_fixture->path("a.txt"), "a"));
        QVERIFY(put(m_fixture->path("b.txt"), "b"));
        // Line A holds the lower-cased digest of "a" for a file holding "a", so it must be
        // CORRECTO. Line B holds the digest of "otro" for a file holding "b", so it must be
        // DISTINTO.
        const QByteArray lineA = md5("a").toLower() + "  a.txt\n";
        const QByteArray lineB = md5("otro") + "  b.txt\n";
        int input[2] = { -1, -1 };
        int output[2] = { -1, -1 };
        // Both pipes are close-on-exec, so the test's own copies do not reach the child. The dup2
        // file actions below give the child descriptors 0 and 1 without that flag.
        QCOMPARE(::pipe2(output, O_CLOEXEC), 0);
        QByteArray listArgument = "-";
        if (fifo) {
            listArgument = m_fixture->path("lista.md5");
            // comprobar opens the FIFO by name, so its standard input is pointed at /dev/null
            // instead.
            QCOMPARE(::mkfifo(listArgument.constData(), 0600), 0);
        } else {
            QCOMPARE(::pipe2(input, O_CLOEXEC), 0);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // addchdir_np is a glibc extension. The child starts in the fixture root, so "a.txt" and
        // "b.txt" resolve there.
        posix_spawn_file_actions_addchdir_np(&actions, m_fixture->root.constData());
        if (fifo)
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        // Standard error is thrown away; only standard output is compared in this test.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        QList<QByteArray> command { Cli, "comprobar", listArgument };
        std::vector<char *> argv;
        // argv points into command's buffers, so command must outlive the spawn. data() on a
        // non-const QByteArray gives the char pointers that posix_spawn takes.
        for (QByteArray &argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn, unlike posix_spawnp, does not search PATH, so argv[0] is used as the
        // program's path.
        QCOMPARE(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        // After the spawn the test drops its copy of the output pipe's write end. Reading
        // output[0] then reports end of file once the child exits, instead of waiting on a writer
        // that still lives in this process.
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        int writer = -1;
        if (fifo) {
            // Opening a FIFO for writing blocks until a reader opens it. This therefore returns
            // only after comprobar has opened the list, and it must come after the spawn or it
            // would never return.
            writer = ::open(listArgument.constData(), O_WRONLY | O_CLOEXEC); // waits for the reader
        } else {
            ::close(input[0]);
            // The child holds the read end; the test closes its own copy and keeps only the write
            // end.
            writer = input[1];
        }
        QVERIFY(writer >= 0);
        QByteArray got;
        // What has come out, waiting at most ten seconds for `wanted`.
        const auto readUntil = [&](const QByteArray &wanted) {
            // Appends to got across calls and returns all of it, so the second call's result still
            // begins with line A's verdict. Polling in 100 ms slices lets the ten-second limit be
            // checked when nothing arrives. A read of 0, meaning the child closed its output, or
            // an error ends the wait early.
            QElapsedTimer waited;
            waited.start();
            while (!got.contains(wanted) && waited.elapsed() < 10000) {
                pollfd ready { output[0], POLLIN, 0 };
                if (::poll(&ready, 1, 100) > 0) {
                    char buffer[4096];
                    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    got.append(buffer, n);
                }
            }
            return got;
        };
        // The first ten bytes of line B lie inside its 32-digit digest, so they form an unfinished
        // line. comprobar must report line A now and hold these bytes until the rest arrives.
        const QByteArray half = lineB.left(10);
        QCOMPARE(::write(writer, lineA.constData(), size_t(lineA.size())), lineA.size());
        QCOMPARE(::write(writer, half.constData(), size_t(half.size())), half.size());
        // Line A's verdict must appear while the writer is still open; output may not wait for the
        // end of input.
        QCOMPARE(readUntil("a.txt: CORRECTO\n"), QByteArray("a.txt: CORRECTO\n"));
        const QByteArray rest = lineB.mid(10);
        QCOMPARE(::write(writer, rest.constData(), size_t(rest.size())), rest.size());
        QCOMPARE(readUntil("b.txt: DISTINTO\n"), QByteArray("a.txt: CORRECTO\nb.txt: DISTINTO\n"));
        ::close(writer);
        // Closing the writer ended the list. waitpid then reaps comprobar, whose exit status 1
        // comes from the one DISTINTO line.
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        ::close(output[0]);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
    }

    // Lists written by md5sum, plain and --tag, are read; every awkward name comes back as it was.
    void readsWhatMd5sumWrites_data()
    {
        // --tag writes BSD-style "MD5 (name) = digest" lines, and --binary marks each name with
        // '*'.
        QTest::addColumn<QList<QByteArray>>("md5sumOptions");
        QTest::newRow("md5sum") << QList<QByteArray> {};
        QTest::newRow("md5sum --tag") << QList<QByteArray> { "--tag" };
        QTest::newRow("md5sum --binary") << QList<QByteArray> { "--binary" };
    }

    void readsWhatMd5sumWrites()
    {
        QFETCH(QList<QByteArray>, md5sumOptions);
        const QList<QByteArray> files = awkwardFiles();
        // The list lives in a subfolder, so every name in it starts with "../". comprobar, run
        // from the root, must resolve the names relative to the list's own folder.
        QCOMPARE(::mkdir(m_fixture->path("listas").constData(), 0755), 0);
        // The file is new in this row's fresh fixture, and md5sum writes the list straight into
        // it.
        const int list = ::open(m_fixture->path("listas/todo.md5").constData(), O_WRONLY | O_CREAT, 0644);
        QList<QByteArray> arguments = md5sumOptions;
        for (const QByteArray &file : files)
            arguments.append("../" + file);
        // md5sum runs in the list's folder, so the names are relative to it, as the list is read.
        QCOMPARE(md5sum(m_fixture->path("listas"), arguments, list).status, 0);
        ::close(list);

        // Changing one file after the list is written gives exactly one DISTINTO verdict.
        QVERIFY(put(m_fixture->path("con espacios.txt"), "cambiado"));
        const Ran ran = spawn(m_fixture->root, { Cli, "comprobar", "listas/todo.md5" });
        QByteArray expected;
        for (const QByteArray &file : files) {
            // A name holding a line feed or a backslash is shown escaped, as md5sum writes it: the
            // line starts with a backslash, each backslash is doubled and each line feed becomes a
            // backslash followed by n. Backslashes are doubled first, so the ones added for line
            // feeds are not doubled again. For example, "barra\invertida.txt" comes out as a
            // backslash followed by "../barra\\invertida.txt: CORRECTO".
            const bool escaped = file.contains('\n') || file.contains('\\');
            QByteArray shown = "../" + file;
            shown.replace("\\", "\\\\").replace("\n", "\\n");
            expected += (escaped ? "\\" : "") + shown
                + (file == "con espacios.txt" ? ": DISTINTO\n" : ": CORRECTO\n");
        }
        QCOMPARE(ran.out, expected);
        // Standard error carries only the mismatch count. Status 1 means a digest differed but
        // every file was read.
        QCOMPARE(ran.err, QByteArray("marbeto-cli: AVISO: 1 HASH calculado NO coincide\n"));
        QCOMPARE(ran.status, 1);
    }

    // What consultar writes, in either letter case and either format, passes md5sum -c.
    void md5sumAcceptsWhatConsultarWrites_data()
    {
        // consultar writes upper case unless given --minusculas. --formato takes its value either
        // as the next word or after "=".
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::newRow("upper case") << QList<QByteArray> {};
        QTest::newRow("lower case") << QList<QByteArray> { "--minusculas" };
        QTest::newRow("bsd") << QList<QByteArray> { "--formato", "bsd" };
        QTest::newRow("bsd, lower case") << QList<QByteArray> { "--formato=bsd", "--minusculas" };
    }

    void md5sumAcceptsWhatConsultarWrites()
    {
        QFETCH(QList<QByteArray>, options);
        const QList<QByteArray> files = awkwardFiles();
        const int list = ::open(m_fixture->path("lista.md5").constData(), O_WRONLY | O_CREAT, 0644);
        // consultar's standard output is the list itself, written through the open descriptor.
        QCOMPARE(spawn(m_fixture->root, QList<QByteArray> { Cli, "consultar" } + options + files,
                     { .stdoutFd = list })
                     .status,
            0);
        ::close(list);
        // --strict makes md5sum fail on any malformed line. Empty standard error and status 0
        // therefore mean every line consultar wrote is well formed, awkward names included, and
        // the OK count must equal the four files.
        const Ran checked = md5sum(m_fixture->root, { "--strict", "-c", "lista.md5" });
        QCOMPARE(checked.err, QByteArray());
        QCOMPARE(checked.status, 0);
        QCOMPARE(checked.out.count(": OK\n"), qsizetype(files.size()));
        // And marbeto-cli reads its own list back.
        const Ran again = spawn(m_fixture->root, { Cli, "comprobar", "--estricto", "lista.md5" });
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out.count(": CORRECTO\n"), qsizetype(files.size()));
    }

    // Malformed lines are counted; only --estricto makes them an error. A file that cannot be read
    // outweighs the rest. Standard input stands for "-"; nothing is ever renamed.
    void malformedAndUnreadable()
    {
        QVERIFY(put(m_fixture->path("a.txt"), "a"));
        // This name holds 32 hex digits. The listing taken before and compared after shows that
        // comprobar leaves it as it is.
        const QByteArray tagged = "b_" + QByteArray(32, '0') + ".txt";
        QVERIFY(put(m_fixture->path(tagged), "b"));
        // The list has three lines: a good one ending in CRLF, one that is no checksum line, and a
        // BSD-tagged one carrying the digest of "x" for a file holding "b", which must be
        // DISTINTO. The CR must not end up in the name, or a.txt would not be found.
        const QByteArray list = md5("a").toLower() + "  a.txt\r\n" + "esto no es una línea\n" + "MD5 ("
            + tagged + ") = " + md5("x") + "\n";
        QVERIFY(put(m_fixture->path("l.md5"), list));
        const Listing before = m_fixture->listing();

        const Ran plain = spawn(m_fixture->root, { Cli, "comprobar", "l.md5" });
        QCOMPARE(plain.out, "a.txt: CORRECTO\n" + tagged + ": DISTINTO\n");
        // Without --estricto the bad line only adds a warning; status 1 comes from the DISTINTO
        // line.
        QVERIFY2(plain.err.contains("AVISO: 1 línea está mal formada"), plain.err.constData());
        QCOMPARE(plain.status, 1);
        // With --estricto the same list ends with status 2, and the listing check that follows
        // covers both runs.
        QCOMPARE(spawn(m_fixture->root, { Cli, "comprobar", "--estricto", "l.md5" }).status, 2);
        QCOMPARE(m_fixture->listing(), before);

        // A listed file that cannot be read gives status 2 even without --estricto.
        QVERIFY(put(m_fixture->path("falta.md5"), md5("a") + "  no-existe.txt\n"));
        const Ran missing = spawn(m_fixture->root, { Cli, "comprobar", "falta.md5" });
        QCOMPARE(missing.out, QByteArray("no-existe.txt: NO SE PUDO LEER\n"));
        QVERIFY(missing.err.contains("AVISO: 1 archivo de la lista no se pudo leer"));
        QCOMPARE(missing.status, 2);

        // The same list fed on standard input under the name "-" gives the same output.
        const Ran fromInput = spawn(m_fixture->root, { Cli, "comprobar", "-" }, { .input = list });
        QCOMPARE(fromInput.out, plain.out);
    }

    // Lines as people and other tools write them, read as md5sum reads them: the same files checked,
    // the same verdicts, the same count of malformed lines, the same status with --strict.
    void dialectAsMd5sumReadsIt_data()
    {
        QTest::addColumn<QByteArray>("list");
        // Most rows use lower-case digests, as the tools write them; the "upper-case digest" row
        // takes md5 as it comes.
        const QByteArray a = md5("a").toLower();
        const QByteArray b = md5("b").toLower();
        QTest::newRow("comment") << "# hecha a mano\n" + a + "  a.txt\n";
        // Here the '#' follows blanks. Whether that line counts as a comment or a malformed line
        // is settled by comparing with md5sum.
        QTest::newRow("comment after blanks is not one") << "  # no\n" + a + "  a.txt\n";
        QTest::newRow("blank line with CR") << "\r\n" + a + "  a.txt\r\n";
        // The second line gives b.txt the digest of "a", so it is FAILED in md5sum's words.
        QTest::newRow("openssl") << "MD5(a.txt)= " + a + "\nMD5(b.txt)= " + a + "\n";
        QTest::newRow("bsd with blanks") << "MD5 (a.txt) = " + a + "\n";
        // These rows mix one-blank and two-blank separators in both orders; whatever md5sum makes
        // of each mix, comprobar must match it.
        QTest::newRow("one blank, reversed") << a + " a.txt\n" + b + " b.txt\n";
        QTest::newRow("reversed, then standard") << a + " a.txt\n" + b + "  b.txt\n";
        QTest::newRow("standard, then reversed") << a + "  a.txt\n" + b + " b.txt\n";
        QTest::newRow("tab after the digest") << a + "\ta.txt\n";
        QTest::newRow("binary mark") << a + " *a.txt\n";
        QTest::newRow("bad escape") << "\\" + a + "  a\\q.txt\n" + b + "  b.txt\n";
        QTest::newRow("short digest") << a.left(31) + "  a.txt\n" + b + "  b.txt\n";
        QTest::newRow("no name") << a + "  \n" + b + "  b.txt\n";
        QTest::newRow("upper-case digest") << md5("a") + "  a.txt\n";
        QTest::newRow("last line without line feed") << a + "  a.txt\n" + b + "  b.txt";
    }
    void dialectAsMd5sumReadsIt()
    {
        QFETCH(QByteArray, list);
        QVERIFY(put(m_fixture->path("a.txt"), "a"));
        QVERIFY(put(m_fixture->path("b.txt"), "b"));
        // Files whose names end in a CR or start with a blank exist, so a reading that keeps such
        // a character in a name still finds a file, and the verdicts are compared rather than open
        // failures.
        QVERIFY(put(m_fixture->path("r.txt\r"), "r"));
        QVERIFY(put(m_fixture->path(" b.txt"), "b"));
        QVERIFY(put(m_fixture->path("l.md5"), list));
        // Each list is checked plain and strict. The plain md5sum run repeats -c and the plain
        // comprobar run passes "--", so the argument lists keep the same shape in both runs.
        for (const bool strict : { false, true }) {
            const Ran theirs = md5sum(m_fixture->root, { strict ? "--strict" : "-c", "-c", "l.md5" });
            const Ran ours
                = spawn(m_fixture->root, { Cli, "comprobar", strict ? "--estricto" : "--", "l.md5" });
            // comprobar's verdict words are mapped to md5sum's before the two outputs are compared
            // whole.
            QByteArray translated = ours.out;
            translated.replace(": CORRECTO\n", ": OK\n")
                .replace(": DISTINTO\n", ": FAILED\n")
                .replace(": NO SE PUDO LEER\n", ": FAILED open or read\n");
            QCOMPARE(translated, theirs.out);
            // Pulls the malformed-line count out of a warning on standard error. It gives 0 when
            // there is no such warning, so the counts compare equal when neither tool warns.
            const auto malformed = [](const QByteArray &err, const QString &pattern) {
                const auto match = QRegularExpression(pattern).match(QString::fromUtf8(err));
                return match.hasMatch() ? match.captured(1).toInt() : 0;
            };
            QCOMPARE(malformed(ours.err, QStringLiteral("(\\d+) líneas? est")),
                malformed(theirs.err, QStringLiteral("(\\d+) lines? (is|are) improperly")));
            // Only success against failure is compared; the two tools' nonzero statuses need not
            // be equal.
            QCOMPARE(ours.status == 0, theirs.status == 0);
        }
    }

    void expectedDigest_data()
    {
        QTest::addColumn<QByteArray>("pasted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        // --esperado ignores blanks, tabs and letter case around the digest, so a padded
        // lower-case digest of "a" matches.
        QTest::newRow("same, lower case, blanks around")
            << "  " + md5("a").toLower() + "\t" << 0 << QByteArray("a.txt: CORRECTO\n");
        // A mismatch prints the pasted digest and the one from the content, in upper case, and
        // exits 1.
        QTest::newRow("other") << QByteArray(32, 'F') << 1
                               << "a.txt: DISTINTO (esperado " + QByteArray(32, 'F') + ", en el contenido "
                + md5("a") + ")\n";
        // Three digits are no digest: the run ends with status 2 and writes nothing to standard
        // output.
        QTest::newRow("not a digest") << QByteArray("123") << 2 << QByteArray();
    }

    void expectedDigest()
    {
        QFETCH(QByteArray, pasted);
        QVERIFY(put(m_fixture->path("a.txt"), "a"));
        const Ran ran = spawn(m_fixture->root, { Cli, "consultar", "--esperado", pasted, "a.txt" });
        QTEST(ran.out, "out");
        QTEST(ran.status, "status");
    }

    // Lists that the other checksum tools write, checked after one file changed: each line's algorithm
    // from its tag, the list's name, -a or the digest's length; verdicts as the tool's own -c gives them.
    void readsWhatOtherToolsWrite_data()
    {
        QTest::addColumn<QList<QList<QByteArray>>>("writers"); // each run in turn, onto one list
        QTest::addColumn<QByteArray>("listName");
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::addColumn<QList<QByteArray>>("checker"); // the tool that reads the list back; none if mixed
        QTest::addColumn<QByteArray>("countLines"); // what standard error closes with
        using Commands = QList<QList<QByteArray>>;
        const QList<QByteArray> files { "a.txt", "b.txt", "c.txt" };
        // Replaces a trailing "*" in each writer command with the three file names, so {
        // "sha256sum", "*" } runs as sha256sum a.txt b.txt c.txt; no shell ever sees the "*".
        const auto row = [&](const char *name, Commands writers, const QByteArray &listName,
                             QList<QByteArray> options, QList<QByteArray> checker, const QByteArray &count) {
            for (auto &writer : writers)
                if (writer.last() == "*")
                    writer = writer.mid(0, writer.size() - 1) + files;
            QTest::newRow(name) << writers << listName << options << checker << count;
        };
        // b.txt is changed after the list is written, so each algorithm that hashed it adds one
        // mismatch line to standard error.
        const QByteArray sha256Count = "marbeto-cli: AVISO: 1 HASH SHA-256 calculado NO coincide\n";
        // "By length" rows: neither the list's name nor any tag tells the algorithm, so the
        // digest's length must choose it, here 64 digits for SHA-256.
        row("sha256sum, by length", { { "sha256sum", "*" } }, "lista", {}, { "sha256sum" }, sha256Count);
        row("sha256sum, SHA256SUMS", { { "sha256sum", "*" } }, "SHA256SUMS", {}, { "sha256sum" },
            sha256Count);
        row("sha512sum --tag", { { "sha512sum", "--tag", "*" } }, "lista", {}, { "sha512sum" },
            "marbeto-cli: AVISO: 1 HASH SHA-512 calculado NO coincide\n");
        row("cksum -a sha1", { { "cksum", "-a", "sha1", "*" } }, "lista", {}, { "cksum", "-a", "sha1" },
            "marbeto-cli: AVISO: 1 HASH SHA-1 calculado NO coincide\n");
        row("sha224sum, x.sha224", { { "sha224sum", "*" } }, "x.sha224", {}, { "sha224sum" },
            "marbeto-cli: AVISO: 1 HASH SHA-224 calculado NO coincide\n");
        row("sha384sum, by length", { { "sha384sum", "*" } }, "lista", {}, { "sha384sum" },
            "marbeto-cli: AVISO: 1 HASH SHA-384 calculado NO coincide\n");
        row("b2sum -l 256, B2SUMS", { { "b2sum", "-l", "256", "*" } }, "B2SUMS", {}, { "b2sum" },
            "marbeto-cli: AVISO: 1 HASH BLAKE2b-256 calculado NO coincide\n");
        row("b2sum -l 256 --tag", { { "b2sum", "-l", "256", "--tag", "*" } }, "lista", {}, { "b2sum" },
            "marbeto-cli: AVISO: 1 HASH BLAKE2b-256 calculado NO coincide\n");
        row("b2sum, -a blake2b", { { "b2sum", "*" } }, "lista", { "-a", "blake2b" }, { "b2sum" },
            "marbeto-cli: AVISO: 1 HASH BLAKE2b calculado NO coincide\n");
        // The .sha256 name would point to SHA-256, but the -a sha1 given to comprobar decides.
        row("sha1sum in a list named .sha256, -a sha1", { { "sha1sum", "*" } }, "x.sha256", { "-a", "sha1" },
            { "sha1sum" }, "marbeto-cli: AVISO: 1 HASH SHA-1 calculado NO coincide\n");
        row("md5sum list keeps its words", { { "md5sum", "*" } }, "MD5SUMS", {}, { "md5sum" },
            "marbeto-cli: AVISO: 1 HASH calculado NO coincide\n");
        // b.txt is listed by three tagged writers, each giving one mismatch under its own
        // algorithm, and -a md5 may set only the untagged md5sum line. No single tool can check
        // this list back, so the checker is empty.
        row("mixed, tags never overridden",
            { { "md5sum", "a.txt" }, { "sha1sum", "--tag", "b.txt" }, { "cksum", "-a", "sha384", "c.txt" },
                { "b2sum", "-l", "128", "--tag", "b.txt" }, { "sha256sum", "--tag", "b.txt" } },
            "lista.md5", { "-a", "md5" }, {},
            "marbeto-cli: AVISO: 1 HASH BLAKE2b-128 calculado NO coincide\n"
            "marbeto-cli: AVISO: 1 HASH SHA-1 calculado NO coincide\n"
            "marbeto-cli: AVISO: 1 HASH SHA-256 calculado NO coincide\n");
    }

    void readsWhatOtherToolsWrite()
    {
        QFETCH(QList<QList<QByteArray>>, writers);
        QFETCH(QByteArray, listName);
        QFETCH(QList<QByteArray>, options);
        QFETCH(QList<QByteArray>, checker);
        for (const QByteArray name : { "a.txt", "b.txt", "c.txt" })
            QVERIFY(put(m_fixture->path(name), "contenido de " + name));
        // O_APPEND makes each writer's lines follow the previous writer's in the one list.
        const int list = ::open(m_fixture->path(listName).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        for (const auto &writer : writers)
            QCOMPARE(spawn(m_fixture->root, writer, { .stdoutFd = list }).status, 0);
        ::close(list);
        QVERIFY(put(m_fixture->path("b.txt"), "cambiado"));

        const Ran ran = spawn(m_fixture->root,
            QList<QByteArray> { Cli, "comprobar" } + options + QList<QByteArray> { listName });
        QByteArray expected;
        // Expected verdicts follow the writers' order and, within each writer, argument order.
        // Every ".txt" argument is one list line, and b.txt is DISTINTO wherever it appears.
        for (const auto &writer : writers)
            for (const QByteArray &file : writer)
                if (file.endsWith(".txt"))
                    expected += file + (file == "b.txt" ? ": DISTINTO\n" : ": CORRECTO\n");
        QCOMPARE(ran.out, expected);
        QTEST(ran.err, "countLines");
        QCOMPARE(ran.status, 1);
        // Where one tool wrote the whole list, that tool's own -c must give the same verdicts
        // after mapping the words, and must also exit 1.
        if (!checker.isEmpty()) {
            const Ran theirs = spawn(m_fixture->root, checker + QList<QByteArray> { "-c", listName });
            QCOMPARE(QByteArray(theirs.out)
                         .replace(": OK\n", ": CORRECTO\n")
                         .replace(": FAILED\n", ": DISTINTO\n"),
                ran.out);
            QCOMPARE(theirs.status, 1);
        }
    }

    // 128 digits with nothing else to go by are SHA-512's, and the run says how to read them as BLAKE2b.
    void sha512OrBlake2bByLength()
    {
        QVERIFY(put(m_fixture->path("a.txt"), "a"));
        const int list = ::open(m_fixture->path("lista").constData(), O_WRONLY | O_CREAT, 0644);
        // b2sum without -l writes a 128-digit digest, the same length as SHA-512's.
        QCOMPARE(spawn(m_fixture->root, { "b2sum", "a.txt" }, { .stdoutFd = list }).status, 0);
        ::close(list);
        const Ran byLength = spawn(m_fixture->root, { Cli, "comprobar", "lista" });
        // Read as SHA-512 the digest cannot match, so the file is DISTINTO and standard error ends
        // with a hint naming -a blake2b.
        QCOMPARE(byLength.out, QByteArray("a.txt: DISTINTO\n"));
        QVERIFY2(byLength.err.endsWith("marbeto-cli: AVISO: SHA-512 por el largo del HASH; si la lista es de "
                                       "BLAKE2b, use -a blake2b\n"),
            byLength.err.constData());
        QCOMPARE(byLength.status, 1);
        // Naming the algorithm settles the length question: the file is CORRECTO, there are no
        // warnings and the status is 0.
        const Ran asked = spawn(m_fixture->root, { Cli, "comprobar", "-a", "blake2b", "lista" });
        QCOMPARE(asked.out, QByteArray("a.txt: CORRECTO\n"));
        QCOMPARE(asked.err, QByteArray());
        QCOMPARE(asked.status, 0);
    }

    // What consultar -a writes, either format, either letter case, passes the tool's own -c, awkward
    // names and all.
    void toolsAcceptWhatConsultarWrites_data()
    {
        // -a is spelt as a separate word or as "--algoritmo=", with and without --formato and
        // --minusculas. checker is the tool whose -c must accept the result.
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::addColumn<QList<QByteArray>>("checker");
        QTest::newRow("sha1") << QList<QByteArray> { "-a", "sha1" } << QList<QByteArray> { "sha1sum" };
        QTest::newRow("sha224, bsd") << QList<QByteArray> { "-a", "sha224", "--formato", "bsd" }
                                     << QList<QByteArray> { "sha224sum" };
        QTest::newRow("sha256, lower case")
            << QList<QByteArray> { "-a", "sha256", "--minusculas" } << QList<QByteArray> { "sha256sum" };
        QTest::newRow("sha384, bsd, lower case") << QList<QByteArray> { "--algoritmo=sha384", "--formato=bsd",
            "--minusculas" } << QList<QByteArray> { "sha384sum" };
        QTest::newRow("sha512, bsd") << QList<QByteArray> { "-a", "sha512", "--formato", "bsd" }
                                     << QList<QByteArray> { "sha512sum" };
        QTest::newRow("blake2b") << QList<QByteArray> { "-a", "blake2b" } << QList<QByteArray> { "b2sum" };
        QTest::newRow("blake2b, bsd")
            << QList<QByteArray> { "-a", "blake2b", "--formato", "bsd" } << QList<QByteArray> { "b2sum" };
    }

    void toolsAcceptWhatConsultarWrites()
    {
        QFETCH(QList<QByteArray>, options);
        QFETCH(QList<QByteArray>, checker);
        const QList<QByteArray> files = awkwardFiles();
        const int list = ::open(m_fixture->path("lista").constData(), O_WRONLY | O_CREAT, 0644);
        // -j 2 stands before the command word; the list must still come out whole and well formed
        // with two jobs.
        QCOMPARE(spawn(m_fixture->root, QList<QByteArray> { Cli, "-j", "2", "consultar" } + options + files,
                     { .stdoutFd = list })
                     .status,
            0);
        ::close(list);
        // Under --strict any malformed line fails the check, and the OK count must equal the
        // number of awkward files.
        const Ran checked = spawn(m_fixture->root, checker + QList<QByteArray> { "--strict", "-c", "lista" });
        QCOMPARE(checked.err, QByteArray());
        QCOMPARE(checked.status, 0);
        QCOMPARE(checked.out.count(": OK\n"), qsizetype(files.size()));
    }

    // --ignorar-faltantes leaves out the listed files that are not there, and only those; a list of
    // which no file is there checks nothing, and says so.
    void ignoringMissingFiles_data()
    {
        QTest::addColumn<QList<QByteArray>>("removed");
        QTest::addColumn<QList<QByteArray>>("options");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<int>("status");
        // Without the option a removed file is NO SE PUDO LEER with status 2. With the option a
        // missing file is left out and the rest decides the status. With both files gone nothing
        // is checked, which is also status 2.
        QTest::newRow("without the option") << QList<QByteArray> { "b.txt" } << QList<QByteArray> {}
                                            << QByteArray("a.txt: CORRECTO\nb.txt: NO SE PUDO LEER\n") << 2;
        QTest::newRow("one missing") << QList<QByteArray> { "b.txt" }
                                     << QList<QByteArray> { "--ignorar-faltantes" }
                                     << QByteArray("a.txt: CORRECTO\n") << 0;
        QTest::newRow("all missing") << QList<QByteArray> { "a.txt", "b.txt" }
                                     << QList<QByteArray> { "--ignorar-faltantes" } << QByteArray() << 2;
    }

    void ignoringMissingFiles()
    {
        QFETCH(QList<QByteArray>, removed);
        QFETCH(QList<QByteArray>, options);
        QVERIFY(put(m_fixture->path("a.txt"), "a"));
        QVERIFY(put(m_fixture->path("b.txt"), "b"));
        const int list = ::open(m_fixture->path("SHA256SUMS").constData(), O_WRONLY | O_CREAT, 0644);
        // sha256sum lists both files before any is removed, so the list still names the removed
        // ones.
        QCOMPARE(spawn(m_fixture->root, { "sha256sum", "a.txt", "b.txt" }, { .stdoutFd = list }).status, 0);
        ::close(list);
        for (const QByteArray &name : removed)
            QCOMPARE(::unlink(m_fixture->path(name).constData()), 0);
        const Ran ran = spawn(m_fixture->root,
            QList<QByteArray> { Cli, "comprobar" } + options + QList<QByteArray> { "SHA256SUMS" });
        QTEST(ran.out, "out");
        QTEST(ran.status, "status");
        // A file left out is not a problem; one not left out is, and so is a list that checked nothing.
        QCOMPARE(ran.err.contains("no existe el archivo"), options.isEmpty());
        QCOMPARE(ran.err.contains("no se comprobó ningún archivo"), removed.size() == 2);
    }
};

// Builds a main that runs the test functions under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCliLists)
#include "tst_cli_lists.moc"
