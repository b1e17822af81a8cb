// The batch machinery both front ends share: the ordered window on plain integers, then files read in
// batches, in order, with failures, cancels and the check before a rename.
#include "TestSupport.h"

#include "batch/BatchService.h"
#include "batch/OrderedWindow.h"
#include "digest/HashStream.h"
#include "digest/multibuffer/Engine.h"
#include "platform/RawPath.h"

#include <QTemporaryDir>
#include <QtTest>

#include <random>
#include <thread>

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
        QTest::newRow("one worker, window of one") << 1 << 1;
        QTest::newRow("three workers, window of four") << 3 << 4;
        QTest::newRow("eight workers, window of 128") << 8 << 128;
    }
    void windowKeepsOrderAndBound()
    {
        QFETCH(int, workers);
        QFETCH(int, capacity);
        constexpr std::size_t Count = 2000;
        const quint32 seed = testRandom().generate();
        batch::OrderedWindow<std::size_t> window(Count, std::size_t(capacity));
        std::atomic<std::size_t> taken { 0 };
        std::atomic<bool> overrun { false };
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                std::mt19937 random(seed + quint32(w));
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
        qputenv("MARBETO_MD5_KERNEL", md5mb::kernelName(kernel));
        const QList<QByteArray> contents = putFiles(150);
        int planned = 0;
        batch::BatchService<int>::Settings settings;
        settings.read = { reader, 2, {} };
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
        qunsetenv("MARBETO_MD5_KERNEL");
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
            jobs.push_back({ file.fileName(), false, false, {} });
        }
        batch::DigestBatch digests(std::move(jobs), { reader, 2, {} });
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
        batch::DigestBatch digests({ { file, keepOpen, false, {} } }, { batch::Reader::Engine, 1, {} });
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
            QCOMPARE(renamedOrNot->description, platform::changedWhileReading().description);
        QFile::remove(file);
        QFile::remove(renamed);
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
