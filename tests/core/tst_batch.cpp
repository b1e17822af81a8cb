// The batch machinery both front ends share: the ordered window on plain integers, then files read in
// batches, in order, with failures, cancels and the check before a rename.
#include "TestSupport.h"

#include "batch/BatchService.h"
#include "batch/OrderedWindow.h"
#include "digest/HashStream.h"
#include "digest/multibuffer/Engine.h"
#include "platform/RawPath.h"
#include "platform/ReadRing.h"
#include "platform/SystemErrors.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(md5mb::Kernel)
Q_DECLARE_METATYPE(batch::Reader)

class TestBatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Files 0..count-1 of lengths that cross chunk and block boundaries; every seventh is missing.
    QList<QByteArray> putFiles(int count)
    {
        QList<QByteArray> contents;
        for (int i = 0; i < count; ++i) {
            QByteArray content(qsizetype((i * 7919) % 70000), char('a' + i % 26));
            content += QByteArray::number(i);
            contents.append(content);
            if (i % 7 != 3)
                [&] { QVERIFY(writeFile(path(QString::number(i)), content)); }();
        }
        return contents;
    }

private Q_SLOTS:
    // Numbers finished in any order come out in order, and no worker runs further ahead than the window.
    void windowKeepsOrderAndBound_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("grouped"); // claimed and published many at a time
        QTest::newRow("one worker, window of one") << 1 << 1 << false;
        QTest::newRow("three workers, window of four") << 3 << 4 << false;
        QTest::newRow("eight workers, window of 128") << 8 << 128 << false;
        QTest::newRow("grouped, one worker, window of one") << 1 << 1 << true;
        QTest::newRow("grouped, three workers, window of 16") << 3 << 16 << true;
        QTest::newRow("grouped, eight workers, window of 128") << 8 << 128 << true;
    }
    void windowKeepsOrderAndBound()
    {
        QFETCH(int, workers);
        QFETCH(int, capacity);
        QFETCH(bool, grouped);
        constexpr std::size_t Count = 2000;
        const quint32 seed = testRandom().generate();
        batch::OrderedWindow<std::size_t> window(Count, std::size_t(capacity));
        std::atomic<std::size_t> taken { 0 };
        std::atomic<bool> overrun { false };
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                std::mt19937 random(seed + quint32(w));
                while (grouped && window.waitForRoom(1 + random() % 4)) {
                    const auto [first, n] = window.tryClaimMany(1 + random() % 20);
                    std::vector<std::pair<std::size_t, std::size_t>> done;
                    for (std::size_t i = first; i < first + n; ++i) {
                        if (i > taken.load() + std::size_t(capacity))
                            overrun = true;
                        done.emplace_back(i, i * 3);
                    }
                    if (random() % 8 == 0)
                        std::this_thread::yield();
                    window.publishMany(done);
                }
                while (const auto i = window.claim()) {
                    // `taken` is set just after each take returns, so it may lag the window by one.
                    if (*i > taken.load() + std::size_t(capacity))
                        overrun = true;
                    if (random() % 8 == 0)
                        std::this_thread::yield();
                    window.publish(*i, *i * 3);
                }
            });
        }
        for (std::size_t i = 0; i < Count; ++i) {
            const auto value = window.take(i);
            QVERIFY(value);
            QCOMPARE(*value, i * 3);
            taken = i + 1;
        }
        for (auto &thread : threads)
            thread.join();
        QVERIFY(!overrun);
        QVERIFY(!window.claim());
    }

    // Stopped, the window ends every claim; a number never claimed has no result and says so at once.
    void stoppedWindowGivesWhatWasClaimed()
    {
        batch::OrderedWindow<int> window(10, 4);
        QCOMPARE(window.claim(), std::optional<std::size_t>(0));
        QCOMPARE(window.claim(), std::optional<std::size_t>(1));
        window.publish(1, 11);
        window.stop();
        QVERIFY(!window.claim());
        window.publish(0, 10);
        QCOMPARE(window.take(0), std::optional<int>(10));
        QCOMPARE(window.take(1), std::optional<int>(11));
        QCOMPARE(window.take(2), std::optional<int>());
    }

    // A result is handed on as soon as it is next in order, while those after it are still under way:
    // the taker is not left asleep until its wait's tick (a minute here) or the next results come.
    void resultHandedOnWhenNext()
    {
        batch::OrderedWindow<int> window(20, 20);
        for (int i = 0; i < 20; ++i)
            QVERIFY(window.claim());
        std::atomic<bool> taken { false };
        std::atomic<int> ticks { 0 };
        std::thread taker([&] {
            const auto value = window.take(
                0, [&] { ++ticks; }, std::chrono::minutes(1));
            taken = value == std::optional<int>(100);
        });
        // Published once the taker is (most likely) asleep in its wait: the case that went wrong.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window.publish(0, 100);
        QTRY_VERIFY_WITH_TIMEOUT(taken.load(), 10000);
        taker.join();
        QCOMPARE(ticks.load(), 0);
        window.stop();
    }

    // What a program's environment asks for reaches the reads only as these switches: a kernel's
    // name lowers the ceiling, "0" turns the ring off, anything else changes nothing.
    void switchesFromTheirTexts_data()
    {
        QTest::addColumn<QByteArray>("kernel");
        QTest::addColumn<QByteArray>("ring");
        QTest::addColumn<md5mb::Kernel>("ceiling");
        QTest::addColumn<bool>("ringOn");
        QTest::newRow("nothing asked") << QByteArray() << QByteArray() << md5mb::Kernel::Avx512 << true;
        QTest::newRow("scalar, no ring")
            << QByteArray("scalar") << QByteArray("0") << md5mb::Kernel::Scalar << false;
        QTest::newRow("avx2, ring 1") << QByteArray("avx2") << QByteArray("1") << md5mb::Kernel::Avx2 << true;
        QTest::newRow("unknown kernel, ring 00")
            << QByteArray("sse9") << QByteArray("00") << md5mb::Kernel::Avx512 << true;
    }
    void switchesFromTheirTexts()
    {
        QFETCH(QByteArray, kernel);
        QFETCH(QByteArray, ring);
        QFETCH(md5mb::Kernel, ceiling);
        QFETCH(bool, ringOn);
        const batch::ReadSwitches switches = batch::readSwitches(
            kernel.isNull() ? nullptr : kernel.constData(), ring.isNull() ? nullptr : ring.constData());
        QCOMPARE(switches.kernelCeiling, ceiling);
        QCOMPARE(switches.ring, ringOn);
    }

    // Across batch seams, with each kernel and with chains: every digest in order, every failure in
    // its place, the rest unaffected.
    void ordersAcrossBatches_data()
    {
        QTest::addColumn<batch::Reader>("reader");
        QTest::addColumn<md5mb::Kernel>("kernel");
        for (const md5mb::Kernel kernel :
            { md5mb::Kernel::Scalar, md5mb::Kernel::Avx2, md5mb::Kernel::Avx512 })
            if (md5mb::kernelAvailable(kernel))
                QTest::addRow("engine, %s", md5mb::kernelName(kernel)) << batch::Reader::Engine << kernel;
        QTest::newRow("chains") << batch::Reader::Chains << md5mb::Kernel::Scalar;
    }
    void ordersAcrossBatches()
    {
        QFETCH(batch::Reader, reader);
        QFETCH(md5mb::Kernel, kernel);
        const QList<QByteArray> contents = putFiles(150);
        int planned = 0;
        batch::BatchService<int>::Settings settings;
        settings.read = { reader, 2, {}, {}, { kernel, true } };
        settings.batchSize = 16; // many seams
        batch::BatchService<int> service(
            settings,
            [&]() -> std::optional<int> {
                return planned < 150 ? std::optional<int>(planned++) : std::nullopt;
            },
            [&](const int &i) {
                // Every fifth is settled without reading.
                return i % 5 == 4 ? std::nullopt : std::optional<QString>(path(QString::number(i)));
            });
        for (int i = 0; i < 150; ++i) {
            auto done = service.next();
            QVERIFY(done);
            QCOMPARE(done->plan, i);
            if (i % 5 == 4) {
                QVERIFY(!done->result.failure);
                QVERIFY(done->result.digest.isEmpty());
            } else if (i % 7 == 3) {
                QVERIFY(done->result.failure);
                QCOMPARE(done->result.failure->number, 53);
            } else {
                QVERIFY2(!done->result.failure,
                    done->result.failure ? qPrintable(done->result.failure->description) : "");
                QCOMPARE(done->result.digest, QString::fromLatin1(md5Upper(contents[i])));
                QCOMPARE(done->result.identity.size, contents[i].size());
            }
        }
        QVERIFY(!service.next());
    }

    // Cancelled, the files under way and those after say so, and nothing waits for ever; whatever was
    // finished before is right. Sparse files of 1 GiB keep the reads going long enough to be cut.
    void cancelEndsEveryRead_data()
    {
        QTest::addColumn<batch::Reader>("reader");
        QTest::newRow("engine") << batch::Reader::Engine;
        QTest::newRow("chains") << batch::Reader::Chains;
    }
    void cancelEndsEveryRead()
    {
        QFETCH(batch::Reader, reader);
        std::vector<batch::ReadJob> jobs;
        for (int i = 0; i < 8; ++i) {
            QFile file(path(QStringLiteral("grande%1").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(1) << 30));
            jobs.push_back({ file.fileName(), false, false, {}, {} });
        }
        batch::DigestBatch digests(std::move(jobs), { reader, 2, {}, {}, {} });
        digests.cancel();
        int cancelled = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const batch::FileResult result = digests.take(i);
            if (result.failure) {
                QCOMPARE(result.failure->description, digest::cancelled().description);
                ++cancelled;
            } else {
                QCOMPARE(result.digest, QStringLiteral("CD573CFAACE07E7949BC0C46028904FF")); // 1 GiB of zeros
            }
        }
        QVERIFY(cancelled > 0);
        for (int i = 0; i < 8; ++i)
            QFile::remove(path(QStringLiteral("grande%1").arg(i)));
    }

    // Small files are read ahead through a ring where the system allows one, else with plain calls:
    // the same digests, failures and open files either way, at every size a read ahead can cut wrong
    // (a block's edge, the largest file read ahead and one byte more, a file bigger than what it was
    // told), and a cancel while reads are in flight leaves nothing behind.
    void readsAheadOrPlainAlike_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::addColumn<bool>("keepOpen");
        QTest::newRow("ring") << true << false;
        QTest::newRow("ring, files kept open") << true << true;
        QTest::newRow("plain calls") << false << false;
        QTest::newRow("plain calls, files kept open") << false << true;
    }
    void readsAheadOrPlainAlike()
    {
        QFETCH(bool, ring);
        QFETCH(bool, keepOpen);
        if (ring && !platform::ReadRing::create(1))
            QSKIP("this system refuses io_uring rings: only the plain calls can be tested here");
        const qsizetype ahead = qsizetype(batch::DigestBatch::EngineChunk);
        const QList<qsizetype> sizes { 0, 1, 55, 63, 64, 65, 4096, 16384, 70001, ahead - 1, ahead, ahead + 1,
            3 * ahead };
        std::vector<batch::ReadJob> jobs;
        QList<QByteArray> contents;
        for (int round = 0; round < 12; ++round) {
            for (const qsizetype size : sizes) {
                const QString name = path(QStringLiteral("r%1_%2").arg(round).arg(size));
                QByteArray content(size, Qt::Uninitialized);
                for (qsizetype k = 0; k < size; ++k)
                    content[k] = char((k * 131 + round * 7 + size) & 0xff);
                QVERIFY(writeFile(name, content));
                jobs.push_back({ name, keepOpen, false, {}, {} });
                contents.append(content);
            }
            jobs.push_back({ path(QStringLiteral("no_existe_%1").arg(round)), keepOpen, false, {}, {} });
            contents.append(QByteArray());
            jobs.push_back({ m_dir.path(), keepOpen, false, {}, {} }); // a folder
            contents.append(QByteArray());
        }
        const std::size_t count = jobs.size();
        batch::DigestBatch digests(
            std::move(jobs), { batch::Reader::Engine, 2, {}, {}, { md5mb::Kernel::Avx512, ring } });
        const qsizetype perRound = sizes.size() + 2;
        for (std::size_t i = 0; i < count; ++i) {
            const batch::FileResult result = digests.take(i);
            const qsizetype at = qsizetype(i) % perRound;
            if (at == sizes.size()) {
                QVERIFY(result.failure);
                QCOMPARE(result.failure->number, 53);
            } else if (at == sizes.size() + 1) {
                QVERIFY(result.failure);
                QCOMPARE(result.failure->description, platform::notRegularFile().description);
            } else {
                QVERIFY2(!result.failure, result.failure ? qPrintable(result.failure->description) : "");
                QCOMPARE(result.digest, QString::fromLatin1(md5Upper(contents[qsizetype(i)])));
                QCOMPARE(bool(result.file), keepOpen);
            }
        }
        // Every file of some bytes and at most a read ahead's size went through the ring, or none did.
        const qint64 eligible = 12
            * std::count_if(sizes.begin(), sizes.end(), [&](qsizetype s) { return s > 0 && s <= ahead; });
        QCOMPARE(digests.filesReadAhead(), ring ? eligible : 0);

        // Cancelled amid reads ahead: every file is either right or said to be cancelled.
        std::vector<batch::ReadJob> again;
        for (int round = 0; round < 12; ++round)
            for (const qsizetype size : sizes)
                again.push_back(
                    { path(QStringLiteral("r%1_%2").arg(round).arg(size)), keepOpen, false, {}, {} });
        const std::size_t againCount = again.size();
        batch::DigestBatch cut(
            std::move(again), { batch::Reader::Engine, 2, {}, {}, { md5mb::Kernel::Avx512, ring } });
        QVERIFY(!cut.take(0).failure);
        cut.cancel();
        for (std::size_t i = 1; i < againCount; ++i) {
            const batch::FileResult result = cut.take(i);
            if (result.failure)
                QCOMPARE(result.failure->description, digest::cancelled().description);
            else
                QCOMPARE(result.digest,
                    QString::fromLatin1(md5Upper(contents[qsizetype(i / std::size_t(sizes.size())) * perRound
                        + qsizetype(i % std::size_t(sizes.size()))])));
        }
    }

    // A large file cut short once its first bytes are read: the reads still to come find less than its
    // size (through the ring they come back short and the rest is read with plain calls), and the file
    // gives no digest; the files read along with it do.
    void cutShortMidRead_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::newRow("ring") << true;
        QTest::newRow("plain calls") << false;
    }
    void cutShortMidRead()
    {
        QFETCH(bool, ring);
        if (ring && !platform::ReadRing::create(1))
            QSKIP("this system refuses io_uring rings: only the plain calls can be tested here");
        const QString large = path(QStringLiteral("cortado"));
        const QByteArray content(qsizetype(12 * batch::DigestBatch::EngineChunk + 77), 'c');
        QVERIFY(writeFile(large, content));
        std::vector<batch::ReadJob> jobs { { large, false, false, {}, {} } };
        QList<QByteArray> others;
        for (int i = 0; i < 20; ++i) {
            others.append(QByteArray(qsizetype(1000 + i * 4099), char('a' + i)));
            QVERIFY(writeFile(path(QStringLiteral("junto%1").arg(i)), others.last()));
            jobs.push_back({ path(QStringLiteral("junto%1").arg(i)), false, false, {}, {} });
        }
        const auto target = platform::identityOf(large, platform::Links::Follow);
        QVERIFY(target.ok());
        std::atomic<bool> cut { false };
        const QByteArray native = QFile::encodeName(large);
        platform::setReadHook([&](const platform::OpenedFile &file, qint64) {
            if (file.identityAtOpen().sameFile(target.value()) && !cut.exchange(true))
                QCOMPARE(::truncate(native.constData(), 1000), 0);
        });
        const auto noHook = qScopeGuard([] { platform::setReadHook({}); });
        batch::DigestBatch digests(
            std::move(jobs), { batch::Reader::Engine, 1, {}, {}, { md5mb::Kernel::Avx512, ring } });
        const batch::FileResult result = digests.take(0);
        QVERIFY(cut);
        QVERIFY(result.failure);
        QCOMPARE(result.failure->description, platform::changedWhileReading().description);
        for (int i = 0; i < 20; ++i) {
            const batch::FileResult other = digests.take(std::size_t(i + 1));
            QVERIFY2(!other.failure, other.failure ? qPrintable(other.failure->description) : "");
            QCOMPARE(other.digest, QString::fromLatin1(md5Upper(others[i])));
        }
        QFile::remove(large);
    }

    // A rename checks that the path still names what was read, unchanged, open or closed since.
    void renameChecksWhatWasRead_data()
    {
        QTest::addColumn<bool>("keepOpen");
        QTest::addColumn<bool>("change");
        QTest::newRow("open, unchanged") << true << false;
        QTest::newRow("open, appended") << true << true;
        QTest::newRow("closed, unchanged") << false << false;
        QTest::newRow("closed, appended") << false << true;
    }
    void renameChecksWhatWasRead()
    {
        QFETCH(bool, keepOpen);
        QFETCH(bool, change);
        const QString file = path(QStringLiteral("leido.txt"));
        const QString renamed = path(QStringLiteral("leido_nuevo.txt"));
        QFile::remove(renamed);
        QVERIFY(writeFile(file, "leído"));
        batch::DigestBatch digests(
            { { file, keepOpen, false, {}, {} } }, { batch::Reader::Engine, 1, {}, {}, {} });
        const batch::FileResult result = digests.take(0);
        QVERIFY(!result.failure);
        QCOMPARE(bool(result.file), keepOpen);
        if (change) {
            QFile appended(file);
            QVERIFY(appended.open(QIODevice::Append));
            appended.write("+");
        }
        const platform::Status renamedOrNot = keepOpen
            ? batch::renameWhatWasRead(*result.file, file, renamed)
            : batch::renameIfUnchanged(file, result.identity, renamed);
        QCOMPARE(renamedOrNot.has_value(), change);
        QCOMPARE(QFile::exists(renamed), !change);
        QCOMPARE(QFile::exists(file), change);
        if (change)
            QCOMPARE(renamedOrNot->description, platform::changedAfterReading().description);
        QFile::remove(file);
        QFile::remove(renamed);
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
