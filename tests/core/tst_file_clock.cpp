// The clock that opens wait out a change time's tick on: by default the one the kernel stamps change
// times with, and a stand-in wherever one is handed in.
#include "platform/FileClock.h"

#include <QtTest>

#include <chrono>

#include <time.h>

namespace {

qint64 coarseNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

class TestFileClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Change times are stamped from the coarse wall clock: the default clock reads that one (a finer or
    // a monotonic clock would put the read in a tick of its own), and its sleep really waits.
    void defaultIsTheKernelsClock()
    {
        const platform::FileClock clock;
        const qint64 before = coarseNow();
        const qint64 now = clock.now();
        const qint64 after = coarseNow();
        QVERIFY(before <= now);
        QVERIFY(now <= after);

        const auto start = std::chrono::steady_clock::now();
        clock.sleep(20000000);
        QVERIFY(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(20));
    }

    // A stand-in answers for the clock, and its sleep is the only wait.
    void standInIsAsked()
    {
        qint64 slept = 0;
        const platform::FileClock clock { [] { return qint64(42); }, [&](qint64 ns) { slept += ns; } };
        QCOMPARE(clock.now(), qint64(42));
        const auto start = std::chrono::steady_clock::now();
        clock.sleep(qint64(5) * 1000000000);
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(1));
        QCOMPARE(slept, qint64(5) * 1000000000);
    }
};

QTEST_GUILESS_MAIN(TestFileClock)
#include "tst_file_clock.moc"
