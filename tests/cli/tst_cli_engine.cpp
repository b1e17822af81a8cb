// Batches of files read through the multi-buffer engine: marbeto-cli's digests against
// QCryptographicHash under each kernel, files that fail in the middle of a batch, renames checked
// after the engine let the file go, and memory that does not follow the number of files.
#include "batch/BatchService.h"
#include "batch/FileWalk.h"
#include "cli/PlanAndComplete.h"
#include "digest/FileSource.h"
#include "digest/multibuffer/Engine.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include "RawRun.h"

#include <QtTest>

#include <random>

namespace {

using namespace rawrun;

// File lengths that end on each side of the MD5 padding boundaries (55/56 and 119/120 bytes), of
// whole blocks, and of the engine's reads, then random ones up to 3 MiB: more files than lanes.
QList<qsizetype> edgeLengths()
{
    const auto chunk = qsizetype(batch::DigestBatch::EngineChunk);
    QList<qsizetype> lengths { 0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 127, 128, 129, 1000, 4096,
        chunk - 1, chunk, chunk + 1, chunk + 55, 2 * chunk - 64, 2 * chunk + 56, 3 << 20 };
    std::mt19937 random(1321);
    while (lengths.size() < 45)
        lengths.append(qsizetype(random() % (3u << 20)));
    return lengths;
}

// Many small files: the lanes turn over constantly and the look-ahead fills.
QList<qsizetype> smallLengths()
{
    std::mt19937 random(1992);
    QList<qsizetype> lengths;
    for (int i = 0; i < 300; ++i)
        lengths.append(qsizetype(random() % 5000));
    return lengths;
}

QByteArray randomBytes(qsizetype length, std::mt19937 &random)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random());
    return bytes;
}

QByteArray nameOf(int i)
{
    return "f" + QByteArray::number(i).rightJustified(3, '0') + ".bin";
}

// Writes one file per length, named f000.bin on; gives their contents.
QList<QByteArray> putFiles(const Fixture &fixture, const QList<qsizetype> &lengths)
{
    std::mt19937 random(quint32(lengths.size()));
    QList<QByteArray> contents;
    for (int i = 0; i < lengths.size(); ++i) {
        contents.append(randomBytes(lengths[i], random));
        if (!put(fixture.path(nameOf(i)), contents.last()))
            return {};
    }
    return contents;
}

const QList<QByteArray> Kernels { "scalar", "avx2", "avx512" };

std::optional<md5mb::Kernel> kernelNamed(const QByteArray &name)
{
    for (const auto kernel : { md5mb::Kernel::Scalar, md5mb::Kernel::Avx2, md5mb::Kernel::Avx512 }) {
        if (name == md5mb::kernelName(kernel))
            return kernel;
    }
    return std::nullopt;
}

QString cannotRun(const QByteArray &kernel)
{
    return QStringLiteral("this processor cannot run the %1 kernel").arg(QLatin1String(kernel));
}

bool kernelRuns(const QByteArray &kernel)
{
    const auto wanted = kernelNamed(kernel);
    return wanted && md5mb::kernelAvailable(*wanted);
}

// What a run printed and left on disk, against what was expected of it.
void expectRun(const Ran &ran, const QByteArray &expectedOut, int expectedStatus, const Fixture &fixture,
    const Listing &expectedListing)
{
    QCOMPARE(ran.err, QByteArray());
    QCOMPARE(ran.out, expectedOut);
    QCOMPARE(ran.status, expectedStatus);
    QCOMPARE(fixture.listing(), expectedListing);
}

// The program run in the fixture, told to use `kernel`.
Ran runUnder(const QByteArray &kernel, const Fixture &fixture, const QList<QByteArray> &arguments)
{
    return spawn(fixture.root, arguments, { .environment = { "MARBETO_MD5_KERNEL=" + kernel } });
}

// Files written for one run, and their names from last to first, so that the order of the lines is the
// order of the arguments and not the order of the names.
struct BatchFiles
{
    QList<QByteArray> contents;
    QList<QByteArray> names;
};

BatchFiles putBatch(const Fixture &fixture, const QList<qsizetype> &lengths)
{
    BatchFiles files;
    files.contents = putFiles(fixture, lengths);
    for (int i = int(files.contents.size()) - 1; i >= 0; --i)
        files.names.append(nameOf(i));
    return files;
}

// Which file of putFiles a name is.
int indexIn(const QByteArray &name)
{
    return name.mid(1, 3).toInt();
}

// Runs the program through bench_time, a small process of its own: a child of this test would start
// with the test's own memory counted as its peak. Gives the status and the peak memory in KiB.
std::pair<int, long> peakMemoryKib(const QByteArray &folder, const QList<QByteArray> &arguments)
{
    const Ran ran = spawn(folder, QList<QByteArray> { MARBETO_BENCH_TIME } + arguments);
    const QList<QByteArray> fields = ran.out.trimmed().split(' ');
    if (ran.status != 0 || fields.size() != 3)
        return { -1, 0 };
    return { fields[2].toInt(), fields[1].toLong() };
}

// Puts `count` files of 4 KiB in a new folder of the fixture.
bool putManyFiles(const Fixture &fixture, const QByteArray &folder, int count)
{
    if (::mkdir(fixture.path(folder).constData(), 0755) != 0)
        return false;
    const QByteArray content(4096, 'm');
    for (int i = 0; i < count; ++i) {
        if (!put(fixture.path(folder + "/" + QByteArray::number(i)), content + QByteArray::number(i)))
            return false;
    }
    return true;
}

} // namespace

using FileChange = std::function<void(const QByteArray &path)>;
Q_DECLARE_METATYPE(FileChange)

Q_DECLARE_METATYPE(batch::Reader)

class TestCliEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // consultar through the engine: every digest right and every line in the order the files were
    // given, whatever the lengths (across padding edges and read chunks) and the threads.
    void digestsInOrder_data()
    {
        QTest::addColumn<QByteArray>("kernel");
        QTest::addColumn<QByteArray>("jobs");
        QTest::addColumn<QList<qsizetype>>("lengths");
        // One thread against three is the same on every kernel: asked of the fastest only.
        const QByteArray fastest = md5mb::kernelName(md5mb::bestKernel());
        QTest::addRow("%s, -j 1, padding edges", fastest.constData())
            << fastest << QByteArray("1") << edgeLengths();
        for (const QByteArray &kernel : Kernels) {
            QTest::addRow("%s, -j 3, padding edges", kernel.constData())
                << kernel << QByteArray("3") << edgeLengths();
            QTest::addRow("%s, -j 2, 300 small files", kernel.constData())
                << kernel << QByteArray("2") << smallLengths();
        }
    }

    void digestsInOrder()
    {
        QFETCH(QByteArray, kernel);
        QFETCH(QByteArray, jobs);
        QFETCH(QList<qsizetype>, lengths);
        QVERIFY(kernelNamed(kernel));
        if (!kernelRuns(kernel))
            QSKIP(qPrintable(cannotRun(kernel)));

        Fixture fixture;
        const BatchFiles files = putBatch(fixture, lengths);
        QCOMPARE(files.contents.size(), lengths.size());
        QByteArray expectedOut;
        Listing expectedListing;
        for (const QByteArray &name : files.names) {
            const QByteArray &content = files.contents[indexIn(name)];
            expectedOut += md5(content) + "  " + name + '\n';
            expectedListing[name] = content;
        }

        const Ran ran
            = runUnder(kernel, fixture, QList<QByteArray> { Cli, "-j", jobs, "consultar" } + files.names);
        expectRun(ran, expectedOut, 0, fixture, expectedListing);
    }

    // The other commands through the engine, on the fastest kernel (digestsInOrder takes each kernel),
    // two threads, file lengths across the padding edges: comprobar checks a list's files right,
    // generar renames every file to its own digest, corroborar --cambiar tells and renames the one name
    // in seven with a wrong tag and says the rest are right; every line in the order given.
    void commandsInOrder_data()
    {
        QTest::addColumn<QByteArray>("command");
        for (const char *command : { "comprobar", "generar", "corroborar" })
            QTest::newRow(command) << QByteArray(command);
    }

    void commandsInOrder()
    {
        QFETCH(QByteArray, command);
        Fixture fixture;
        const BatchFiles files = putBatch(fixture, edgeLengths());
        QVERIFY(!files.contents.isEmpty());
        QList<QByteArray> arguments { Cli, "-j", "2", command };
        if (command == "corroborar")
            arguments.append("--cambiar");
        QByteArray list;
        QByteArray expectedOut;
        int expectedStatus = 0;
        Listing expectedListing;
        for (const QByteArray &name : files.names) {
            const int i = indexIn(name);
            const QByteArray &content = files.contents[i];
            const QByteArray digest = md5(content);
            const QByteArray right = name.chopped(4) + '_' + digest + ".bin";
            if (command == "comprobar") {
                list += digest.toLower() + "  " + name + '\n';
                expectedOut += name + ": CORRECTO\n";
                expectedListing[name] = content;
            } else if (command == "generar") {
                arguments.append(name);
                expectedOut += name + " -> " + right + '\n';
                expectedListing[right] = content;
            } else {
                const QByteArray tagged
                    = i % 7 == 3 ? name.chopped(4) + '_' + QByteArray(32, '0') + ".bin" : right;
                QCOMPARE(::rename(fixture.path(name).constData(), fixture.path(tagged).constData()), 0);
                arguments.append(tagged);
                if (tagged == right) {
                    expectedOut += tagged + ": CORRECTO\n";
                } else {
                    expectedOut += tagged + ": DISTINTO (en el nombre " + QByteArray(32, '0')
                        + ", en el contenido " + digest + "); renombrado a " + right + '\n';
                    expectedStatus = 1;
                }
                expectedListing[right] = content;
            }
        }
        if (command == "comprobar") {
            QVERIFY(put(fixture.path("lista.md5"), list));
            expectedListing["lista.md5"] = list;
            arguments.append("lista.md5");
        }

        const Ran ran = runUnder(md5mb::kernelName(md5mb::bestKernel()), fixture, arguments);
        expectRun(ran, expectedOut, expectedStatus, fixture, expectedListing);
    }

    // One file of a batch cannot be read: its error line says why, and every other file's digest is
    // right and in its place.
    void failureInTheMiddle_data()
    {
        QTest::addColumn<FileChange>("spoil");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("unprivileged");
        QTest::newRow("unreadable") << FileChange(
            [](const QByteArray &path) { QCOMPARE(::chmod(path.constData(), 0), 0); })
                                    << QByteArray("permiso denegado") << true;
        QTest::newRow("deleted before its read")
            << FileChange([](const QByteArray &path) { QCOMPARE(::unlink(path.constData()), 0); })
            << QByteArray("no existe el archivo o la carpeta") << false;
        QTest::newRow("a pipe among the files") << FileChange([](const QByteArray &path) {
            QCOMPARE(::unlink(path.constData()), 0);
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        }) << QByteArray("no es un archivo común")
                                                << false;
    }

    void failureInTheMiddle()
    {
        QFETCH(FileChange, spoil);
        QFETCH(QByteArray, message);
        QFETCH(bool, unprivileged);

        Fixture fixture;
        QCOMPARE(::chmod(fixture.root.constData(), 0755), 0);
        const QList<QByteArray> contents = putFiles(fixture, edgeLengths());
        QVERIFY(!contents.isEmpty());
        const int spoilt = 17;
        spoil(fixture.path(nameOf(spoilt)));

        QList<QByteArray> arguments { Cli, "-j", "2", "consultar" };
        QByteArray expectedOut;
        for (int i = 0; i < contents.size(); ++i) {
            arguments.append(nameOf(i));
            if (i != spoilt)
                expectedOut += md5(contents[i]) + "  " + nameOf(i) + '\n';
        }
        const Ran ran = spawn(fixture.root, arguments, { .unprivileged = unprivileged });
        QCOMPARE(ran.out, expectedOut);
        QVERIFY2(ran.err.startsWith("marbeto-cli: " + nameOf(spoilt) + ": "), ran.err.constData());
        QVERIFY2(ran.err.contains(message), ran.err.constData());
        QCOMPARE(ran.err.count('\n'), 1);
        QCOMPARE(ran.status, 2);
    }

    // The program run with no room for threads digests on its main thread, engine and all, well past
    // the look-ahead.
    void noThreads()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the program as another user with a process limit");
        Fixture fixture;
        QCOMPARE(::chmod(fixture.root.constData(), 0755), 0);
        const QList<QByteArray> contents = putFiles(fixture, smallLengths());
        QVERIFY(!contents.isEmpty());
        // LeakSanitizer needs a thread of its own at exit, which this limit refuses: no leak check here.
        const QByteArray noLeakCheck = "ASAN_OPTIONS=" + qgetenv("ASAN_OPTIONS") + ":detect_leaks=0";
        QList<QByteArray> arguments { "prlimit", "--nproc=1", "--", "env", noLeakCheck, Cli, "-j", "4",
            "consultar" };
        QByteArray expectedOut;
        for (int i = 0; i < contents.size(); ++i) {
            arguments.append(nameOf(i));
            expectedOut += md5(contents[i]) + "  " + nameOf(i) + '\n';
        }
        const Ran ran = spawn(fixture.root, arguments, { .unprivileged = true });
        QCOMPARE(ran.err, QByteArray());
        QCOMPARE(ran.out, expectedOut);
        QCOMPARE(ran.status, 0);
    }

    // A file that changes while the engine reads it gives no digest; the others in its batch do.
    void changedWhileTheEngineReads_data()
    {
        QTest::addColumn<FileChange>("change");
        QTest::newRow("grown") << FileChange([](const QByteArray &path) {
            const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
            QCOMPARE(::write(fd, "+", 1), ssize_t(1));
            ::close(fd);
        });
        QTest::newRow("shrunk") << FileChange(
            [](const QByteArray &path) { QCOMPARE(::truncate(path.constData(), 100), 0); });
        QTest::newRow("same bytes, new time") << FileChange([](const QByteArray &path) {
            const timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        });
    }

    void changedWhileTheEngineReads()
    {
        QFETCH(FileChange, change);
        Fixture fixture;
        const QList<QByteArray> contents = putFiles(fixture, edgeLengths());
        QVERIFY(!contents.isEmpty());
        const int changed = 22; // a file of 3 MiB, read in several chunks

        // Every file open, as the engine gets them; the change lands after the open, before the read.
        std::vector<std::unique_ptr<platform::OpenedFile>> files;
        for (int i = 0; i < contents.size(); ++i) {
            auto opened = platform::OpenedFile::open(
                platform::decodePath(fixture.path(nameOf(i))), platform::OpenedFile::Access::Read);
            QVERIFY(opened.ok());
            files.push_back(std::move(opened.value()));
        }
        QVERIFY(contents[changed].size() > 1000);
        change(fixture.path(nameOf(changed)));

        std::atomic<qint64> bytesRead { 0 };
        std::vector<std::optional<platform::Result<QString>>> digests(files.size());
        std::size_t next = 0;
        md5mb::Engine engine;
        engine.run(
            [&]() -> std::optional<md5mb::Job> {
                if (next == files.size())
                    return std::nullopt;
                const std::size_t i = next++;
                return md5mb::Job { i,
                    std::make_unique<digest::FileSource>(
                        std::move(files[i]), digest::ReadWatch { &bytesRead, nullptr }) };
            },
            [&](std::uint64_t id, const md5mb::JobResult &result, std::unique_ptr<md5mb::Source> source) {
                // The source comes back with its file, still open.
                auto *file = dynamic_cast<digest::FileSource *>(source.get());
                QVERIFY(file);
                digests[id] = digest::engineDigest(result, file);
                QVERIFY(file->takeFile());
            });

        qint64 goodBytes = 0;
        for (int i = 0; i < contents.size(); ++i) {
            QVERIFY(digests[i]);
            if (i == changed) {
                QVERIFY(!digests[i]->ok());
                QCOMPARE(digests[i]->failure().description, platform::changedWhileReading().description);
                continue;
            }
            QVERIFY2(digests[i]->ok(), qPrintable(nameOf(i)));
            QCOMPARE(digests[i]->value().toLatin1(), md5(contents[i]));
            goodBytes += contents[i].size();
        }
        QVERIFY(bytesRead.load() >= goodBytes);
    }

    // generar through the engine: each file read is renamed only if it is still the file that was
    // read, unchanged; the engine keeps each file open until then.
    void renamedOnlyIfUnchanged_data()
    {
        QTest::addColumn<FileChange>("change");
        QTest::newRow("appended") << FileChange([](const QByteArray &path) {
            const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
            QCOMPARE(::write(fd, "+", 1), ssize_t(1));
            ::close(fd);
        });
        QTest::newRow("replaced") << FileChange([](const QByteArray &path) {
            QVERIFY(put(path + ".nuevo", "otro contenido"));
            QCOMPARE(::rename((path + ".nuevo").constData(), path.constData()), 0);
        });
    }

    void renamedOnlyIfUnchanged()
    {
        QFETCH(FileChange, change);
        Fixture fixture;
        const QList<QByteArray> contents = putFiles(fixture, edgeLengths());
        QVERIFY(!contents.isEmpty());
        const int changed = 30;

        cli::Options options;
        options.command = cli::Command::Generar;
        options.renames = true;
        QStringList paths;
        qint64 total = 0;
        for (int i = 0; i < contents.size(); ++i) {
            paths.append(platform::decodePath(fixture.path(nameOf(i))));
            total += contents[i].size();
        }
        batch::FileWalk walk(paths, false);
        cli::Planner planner(options);
        batch::BatchService<cli::Plan>::Settings settings;
        settings.read = { batch::Reader::Engine, 2, {}, {}, {} };
        settings.keepOpen = true;
        batch::BatchService<cli::Plan> files(
            settings,
            [&]() -> std::optional<cli::Plan> {
                auto input = walk.next();
                return input ? std::optional<cli::Plan>(planner.plan(*input)) : std::nullopt;
            },
            [](const cli::Plan &plan) { return std::optional<QString>(plan.path()); });

        Listing expected;
        for (int i = 0; i < contents.size(); ++i) {
            auto done = files.next();
            QVERIFY(done);
            const batch::FileResult &result = done->result;
            QVERIFY(!result.failure);
            QVERIFY(result.file);
            QCOMPARE(result.digest.toLatin1(), md5(contents[i]));
            if (i == changed) {
                change(fixture.path(nameOf(i)));
                expected[nameOf(i)] = fixture.listing().at(nameOf(i));
            } else {
                expected[nameOf(i).chopped(4) + '_' + md5(contents[i]) + ".bin"] = contents[i];
            }
            const cli::Outcome outcome = cli::complete(options, done->plan, result);
            if (i == changed) {
                QCOMPARE(outcome.status, cli::Failed);
                QCOMPARE(outcome.err.size(), 1);
                QVERIFY2(outcome.err.first().contains("el archivo cambió después de leerlo"),
                    outcome.err.first().constData());
            } else {
                QCOMPARE(outcome.status, cli::Fine);
            }
        }
        QVERIFY(!files.next());
        // What the progress line shows: every byte read, counted once.
        QCOMPARE(files.bytesRead(), total);
        QCOMPARE(fixture.listing(), expected);
    }

    // A lone file is read on a second thread while the first hashes: whole chunks and odd ends give the
    // right digest, and a file that changes after it was opened gives none.
    void overlappedRead_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<FileChange>("change");
        const auto chunk = qsizetype(digest::ChunkSize);
        const FileChange none;
        const FileChange grown = [](const QByteArray &path) {
            const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
            QCOMPARE(::write(fd, "+", 1), ssize_t(1));
            ::close(fd);
        };
        const FileChange shrunk
            = [](const QByteArray &path) { QCOMPARE(::truncate(path.constData(), 10), 0); };
        QTest::newRow("empty") << qsizetype(0) << none;
        QTest::newRow("one byte") << qsizetype(1) << none;
        QTest::newRow("a chunk less one") << chunk - 1 << none;
        QTest::newRow("a chunk") << chunk << none;
        QTest::newRow("three chunks and a bit") << 3 * chunk + 5 << none;
        QTest::newRow("grown after the open") << 3 * chunk << grown;
        QTest::newRow("shrunk after the open") << 3 * chunk << shrunk;
    }

    void overlappedRead()
    {
        QFETCH(qsizetype, length);
        QFETCH(FileChange, change);
        Fixture fixture;
        std::mt19937 random(7);
        const QByteArray content = randomBytes(length, random);
        const QByteArray path = fixture.path("solo.bin");
        QVERIFY(put(path, content));
        auto opened
            = platform::OpenedFile::open(platform::decodePath(path), platform::OpenedFile::Access::Read);
        QVERIFY(opened.ok());
        if (change)
            change(path);
        platform::HashedData hashed;
        hashed.setAlgorithm(platform::HashedData::CAPICOM_HASH_ALGORITHM_MD5);
        std::atomic<qint64> bytesRead { 0 };
        const auto failure
            = digest::hashOpenedFileOverlapped(*opened.value(), hashed, { &bytesRead, nullptr });
        if (change) {
            QVERIFY(failure);
            QCOMPARE(failure->description, platform::changedWhileReading().description);
            return;
        }
        QVERIFY2(!failure, failure ? qPrintable(failure->description) : "");
        QCOMPARE(hashed.Value().toLatin1(), md5(content));
        QCOMPARE(bytesRead.load(), qint64(length));
    }

    // The engine reads only for the real hashing component and more than one file; a stand-in is handed
    // every file, one chain each, as is a lone file.
    // The setting chooses who hashes: the engine never asks the hashing component; chains ask it once per
    // file; a lone file is one chain whatever the setting.
    void whoHashes_data()
    {
        QTest::addColumn<batch::Reader>("reader");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("components");
        QTest::newRow("engine, many files") << batch::Reader::Engine << 40 << 0;
        QTest::newRow("engine, one file") << batch::Reader::Engine << 1 << 1;
        QTest::newRow("chains, many files") << batch::Reader::Chains << 40 << 40;
    }

    void whoHashes()
    {
        QFETCH(batch::Reader, reader);
        QFETCH(int, files);
        QFETCH(int, components);
        Fixture fixture;
        const QList<QByteArray> contents = putFiles(fixture, edgeLengths().mid(0, files));
        QCOMPARE(contents.size(), files);
        std::atomic<int> made { 0 };
        const platform::HashedDataFactory factory = [&made] {
            ++made;
            return std::make_unique<platform::HashedData>();
        };
        std::vector<batch::ReadJob> jobs;
        for (int i = 0; i < files; ++i)
            jobs.push_back({ platform::decodePath(fixture.path(nameOf(i))), false, false, {}, {} });
        batch::DigestBatch digests(std::move(jobs), { reader, 2, factory, {}, {} });
        for (int i = 0; i < files; ++i) {
            const batch::FileResult result = digests.take(std::size_t(i));
            QVERIFY(!result.failure);
            QCOMPARE(result.digest.toLatin1(), md5(contents[i]));
        }
        QCOMPARE(made.load(), components);
    }

    // A run longer than one batch of planned files keeps every result, in order, across the seams;
    // generar renames each file once.
    void runsLongerThanABatch_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("consultar") << QByteArray("consultar");
        QTest::newRow("generar") << QByteArray("generar");
    }

    void runsLongerThanABatch()
    {
        QFETCH(QByteArray, command);
        Fixture fixture;
        const int count = 9000; // several batches
        QCOMPARE(::mkdir(fixture.path("lote").constData(), 0755), 0);
        for (int i = 0; i < count; ++i)
            QVERIFY(put(fixture.path("lote/" + QByteArray::number(i) + ".txt"), QByteArray::number(i)));
        const Listing before = fixture.listing();
        const Ran ran = spawn(fixture.root, { Cli, "-j", "2", command, "-r", "lote" });
        QCOMPARE(ran.err, QByteArray());
        QCOMPARE(ran.status, 0);
        QByteArray expected;
        Listing after;
        for (const auto &[name, content] : before) {
            if (name == "lote/")
                continue;
            const QByteArray digest = md5(content);
            if (command == "consultar") {
                expected += digest + "  " + name + '\n';
            } else {
                const QByteArray tagged = name.chopped(4) + '_' + digest + ".txt";
                expected += name + " -> " + tagged + '\n';
                after[tagged] = content;
            }
        }
        QCOMPARE(ran.out.count('\n'), qsizetype(count));
        QCOMPARE(ran.out, expected);
        if (command == "generar") {
            after["lote/"] = {};
            QCOMPARE(fixture.listing(), after);
        }
    }

    // Ten times the files, not more memory: files are walked, planned and read in batches, so what
    // grows is only the listing of the one folder being walked (here all the files share one folder).
    void memoryDoesNotFollowTheFiles()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP(
            "AddressSanitizer keeps freed memory aside and pads every block: the peak is not the program's");
#elif defined(__SANITIZE_THREAD__)
        QSKIP(
            "ThreadSanitizer's allocator and shadow memory grow with the run: the peak is not the program's");
#endif
        Fixture fixture;
        QVERIFY(putManyFiles(fixture, "pocos", 2000));
        QVERIFY(putManyFiles(fixture, "muchos", 20000));
        const auto few = peakMemoryKib(fixture.root, { Cli, "-j", "2", "consultar", "-r", "pocos" });
        const auto many = peakMemoryKib(fixture.root, { Cli, "-j", "2", "consultar", "-r", "muchos" });
        QCOMPARE(few.first, 0);
        QCOMPARE(many.first, 0);
        qInfo("peak memory: %ld KiB for 2,000 files, %ld KiB for 20,000", few.second, many.second);
        // Holding each file's plan, as a run that lists everything first does, adds about 9 MiB here.
        QVERIFY2(many.second < few.second + 4 * 1024,
            qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(few.second).arg(many.second)));
    }

    // A list is read as a stream, in batches: ten times the lines, not more memory.
    void listMemoryDoesNotFollowTheLines()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP(
            "AddressSanitizer keeps freed memory aside and pads every block: the peak is not the program's");
#elif defined(__SANITIZE_THREAD__)
        QSKIP(
            "ThreadSanitizer's allocator and shadow memory grow with the run: the peak is not the program's");
#endif
        Fixture fixture;
        QVERIFY(put(fixture.path("a"), "a"));
        const auto writeList = [&](const QByteArray &name, int lines) {
            QByteArray list;
            const QByteArray line = md5("a") + "  a\n";
            list.reserve(line.size() * lines);
            for (int i = 0; i < lines; ++i)
                list += line;
            return put(fixture.path(name), list);
        };
        QVERIFY(writeList("pocas.md5", 30000));
        QVERIFY(writeList("muchas.md5", 300000));
        const auto few = peakMemoryKib(fixture.root, { Cli, "-j", "2", "comprobar", "pocas.md5" });
        const auto many = peakMemoryKib(fixture.root, { Cli, "-j", "2", "comprobar", "muchas.md5" });
        QCOMPARE(few.first, 0);
        QCOMPARE(many.first, 0);
        qInfo("peak memory: %ld KiB for 30,000 lines, %ld KiB for 300,000", few.second, many.second);
        QVERIFY2(many.second < few.second + 4 * 1024 && many.second < 64 * 1024,
            qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(few.second).arg(many.second)));
    }
};

QTEST_GUILESS_MAIN(TestCliEngine)

#include "tst_cli_engine.moc"
