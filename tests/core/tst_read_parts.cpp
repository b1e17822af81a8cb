// The reader's decisions on plain numbers: the open-file budget, claims, the ring's depth, the
// read-ahead buffers and results handed on in groups.
#include "TestSupport.h"

#include "batch/OrderedWindow.h"
#include "batch/ReadParts.h"

#include <QtTest>

// These are declared so the types can serve as columns in the data tables below.
Q_DECLARE_METATYPE(batch::ClaimState)
Q_DECLARE_METATYPE(std::vector<std::size_t>)
Q_DECLARE_METATYPE(std::vector<bool>)
Q_DECLARE_METATYPE(std::vector<unsigned>)

class TestReadParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openFileBudget_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<int>("expected");
        // One file leaves nothing to read ahead, so the budget is 1 however much is available.
        QTest::newRow("one file: nothing ahead") << 1 << 2 << 0 << qint64(1000) << 1;
        QTest::newRow("plenty: the most") << 1000 << 2 << 0 << qint64(1000) << 128;
        // The rows take available, less 8 spare, less 2 per thread, less what is reserved, capped
        // at 128: 100 - 8 - 4 = 88 here, while the 988 of the row above is cut to 128.
        QTest::newRow("spare and two a thread left out") << 1000 << 2 << 0 << qint64(100) << 100 - 8 - 4;
        QTest::newRow("reserved by the batch before") << 1000 << 1 << 50 << qint64(100) << 100 - 8 - 2 - 50;
        // Zero threads count as one and take 2.
        QTest::newRow("no threads counts as one") << 1000 << 0 << 0 << qint64(100) << 100 - 8 - 2;
        // When spare and thread shares use up everything (5 - 8 - 4 < 0), the budget is still 1,
        // never 0.
        QTest::newRow("nothing left: still one") << 1000 << 2 << 0 << qint64(5) << 1;
        QTest::newRow("less than nothing: still one") << 1000 << 2 << 200 << qint64(100) << 1;
    }
    void openFileBudget()
    {
        QFETCH(int, files);
        QFETCH(int, threads);
        QFETCH(int, reserved);
        QFETCH(qint64, available);
        QFETCH(int, expected);
        // The last argument, 128, is the cap that the plenty row reaches.
        QCOMPARE(batch::openFileBudget(std::size_t(files), threads, std::size_t(reserved), available, 128),
            std::size_t(expected));
    }

    void filesToClaim_data()
    {
        QTest::addColumn<batch::ClaimState>("state");
        QTest::addColumn<int>("expected");
        //                                       ring  inFl depth ready lanes held cap
        QTest::newRow("plain: fill the lanes") << batch::ClaimState { false, 0, 0, 3, 16, 5, 100 } << 13;
        QTest::newRow("plain: lanes' worth ready") << batch::ClaimState { false, 0, 0, 16, 16, 20, 100 } << 0;
        QTest::newRow("plain: at the cap") << batch::ClaimState { false, 0, 0, 0, 16, 100, 100 } << 0;
        // Here the cap wins, since 100 - 95 = 5 is less than the 16 lanes.
        QTest::newRow("plain: cap cuts") << batch::ClaimState { false, 0, 0, 0, 16, 95, 100 } << 5;
        // With a ring, claims bring reads in flight up to its depth: 64 - 0 = 64 here and 64 - 32
        // = 32 below.
        QTest::newRow("ring empty: fill it") << batch::ClaimState { true, 0, 64, 0, 16, 0, 1000 } << 64;
        QTest::newRow("ring half full: top up") << batch::ClaimState { true, 32, 64, 0, 16, 32, 1000 } << 32;
        // Past half the depth (33 of 64), nothing is claimed until enough reads come back.
        QTest::newRow("ring more than half: wait")
            << batch::ClaimState { true, 33, 64, 0, 16, 33, 1000 } << 0;
        // A shallow ring of 16 with 3 in flight claims 16 - 3 = 13.
        QTest::newRow("ring shallow") << batch::ClaimState { true, 3, 16, 2, 16, 5, 1000 } << 13;
        // Ready results filling every lane stop claims in ring mode too.
        QTest::newRow("ring, lanes' worth ready") << batch::ClaimState { true, 0, 64, 16, 16, 16, 1000 } << 0;
        // The cap less held (20 - 10 = 10) bounds the ring's 64 as well.
        QTest::newRow("ring, cap cuts") << batch::ClaimState { true, 0, 64, 0, 16, 10, 20 } << 10;
    }
    void filesToClaim()
    {
        QFETCH(batch::ClaimState, state);
        QFETCH(int, expected);
        QCOMPARE(batch::filesToClaim(state), std::size_t(expected));
    }

    // Deep once a collect leaves reads in flight (they went to the disk), shallow once none are left.
    void ringDepth_data()
    {
        QTest::addColumn<std::vector<unsigned>>("stillInFlight");
        QTest::addColumn<std::vector<unsigned>>("depths");
        const unsigned deep = batch::RingDepth::Deep;
        const unsigned shallow = batch::RingDepth::Shallow;
        QTest::newRow("in memory") << std::vector<unsigned> { 0, 0 }
                                   << std::vector<unsigned> { shallow, shallow };
        QTest::newRow("disk") << std::vector<unsigned> { 5, 1 } << std::vector<unsigned> { deep, deep };
        QTest::newRow("disk, then memory")
            << std::vector<unsigned> { 7, 0, 2 } << std::vector<unsigned> { deep, shallow, deep };
    }
    void ringDepth()
    {
        QFETCH(std::vector<unsigned>, stillInFlight);
        QFETCH(std::vector<unsigned>, depths);
        batch::RingDepth depth;
        QCOMPARE(depth.depth(), batch::RingDepth::Shallow); // files are most often in memory
        for (std::size_t k = 0; k < stillInFlight.size(); ++k) {
            // Each collect sets the depth afresh: deep while any reads are still in flight,
            // shallow when none are, as "disk, then memory" shows.
            depth.afterCollect(stillInFlight[k]);
            QCOMPARE(depth.depth(), depths[k]);
        }
    }

    void readAheadBuffers_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("keptAtMost");
        // capacityFor rounds a size up to a power of two no smaller than 1 KiB, so 1025 becomes
        // 2048 and 100000 becomes 131072.
        QTest::newRow("1 byte") << 1 << 1024 << 80;
        QTest::newRow("1 KiB") << 1024 << 1024 << 80;
        QTest::newRow("1 KiB + 1") << 1025 << 2048 << 80;
        QTest::newRow("16 KiB") << 16384 << 16384 << 80;
        // At most 80 buffers are kept, and for large sizes only 2 MiB of capacity: 2 MiB / 131072
        // = 16 and 2 MiB / 262144 = 8, while 16 KiB would fit 128, so 80 holds.
        QTest::newRow("100 KiB: 2 MiB kept") << 100000 << 131072 << 16;
        QTest::newRow("256 KiB: 2 MiB kept") << 262144 << 262144 << 8;
    }
    void readAheadBuffers()
    {
        QFETCH(int, size);
        QFETCH(int, capacity);
        QFETCH(int, keptAtMost);
        batch::ReadAheadBuffers buffers;
        QCOMPARE(batch::ReadAheadBuffers::capacityFor(std::size_t(size)), std::size_t(capacity));
        // A buffer given back is the next one taken of a like size.
        auto first = buffers.take(std::size_t(size));
        std::byte *const where = first.get();
        buffers.give(std::size_t(size), std::move(first));
        // Taking by the capacity finds the buffer given back under the smaller size, because both
        // fall in the same capacity.
        QCOMPARE(buffers.take(std::size_t(capacity)).get(), where);
        // However many come back, only so many are kept.
        std::vector<std::unique_ptr<std::byte[]>> many;
        // 200 buffers, more than any limit, are given back in one go.
        for (int k = 0; k < 200; ++k)
            many.push_back(std::make_unique<std::byte[]>(std::size_t(capacity)));
        for (auto &bytes : many)
            buffers.give(std::size_t(size), std::move(bytes));
        QCOMPARE(buffers.kept(std::size_t(size)), std::size_t(keptAtMost));
    }

    // Results go to the window in groups; the one the taker takes next goes, with those before it, when
    // the reader says it is about to work or wait a while.
    void resultGroup_data()
    {
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<int>("taken"); // numbers taken before the adds
        QTest::addColumn<std::vector<std::size_t>>("adds");
        QTest::addColumn<std::vector<bool>>("handedOn"); // after each add: did the group go
        QTest::addColumn<bool>("awaitedHeld"); // then: does handOnIfAwaited() hand the rest on
        // In groups of 3, the third add hands 4, 5 and 6 on together; 7 stays held, and since 0 is
        // the one awaited, handOnIfAwaited keeps it.
        QTest::newRow("group fills") << 3 << 0 << std::vector<std::size_t> { 4, 5, 6, 7 }
                                     << std::vector<bool> { false, false, true, false } << false;
        // With nothing taken yet, 0 is awaited; it sits among 2, 1, 0 and 3, and none of them go
        // until asked.
        QTest::newRow("next in order held until asked")
            << 16 << 0 << std::vector<std::size_t> { 2, 1, 0, 3 } << std::vector<bool>(4, false) << true;
        // After 0 and 1 are taken, 2 is next; it is held here but not in the row below, so there 3
        // and 4 wait.
        QTest::newRow("next after takes")
            << 16 << 2 << std::vector<std::size_t> { 3, 2 } << std::vector<bool>(2, false) << true;
        QTest::newRow("nothing awaited")
            << 16 << 2 << std::vector<std::size_t> { 3, 4 } << std::vector<bool>(2, false) << false;
        // A group of one hands each result on as it is added.
        QTest::newRow("groups of one")
            << 1 << 0 << std::vector<std::size_t> { 0, 6 } << std::vector<bool> { true, true } << false;
    }
    void resultGroup()
    {
        QFETCH(int, groupSize);
        QFETCH(int, taken);
        QFETCH(std::vector<std::size_t>, adds);
        QFETCH(std::vector<bool>, handedOn);
        QFETCH(bool, awaitedHeld);
        batch::OrderedWindow<int> window(20, 20);
        // These numbers are taken through the window itself, so the number awaited next is taken.
        for (int k = 0; k < taken; ++k) {
            QVERIFY(window.claim());
            window.publish(std::size_t(k), k);
            QCOMPARE(window.take(std::size_t(k)), std::optional<int>(k));
        }
        // A number is claimed for each add, just as the loop above claims one before each publish.
        for (std::size_t k = 0; k < adds.size(); ++k)
            QVERIFY(window.claim());
        const auto allReady = [&] {
            return std::all_of(adds.begin(), adds.end(), [&](std::size_t i) { return window.ready(i); });
        };
        {
            batch::ResultGroup<int> group(window, std::size_t(groupSize));
            for (std::size_t k = 0; k < adds.size(); ++k) {
                group.add(adds[k], int(adds[k]) * 10);
                // ready(i) shows whether the group has yet handed i on to the window.
                QCOMPARE(window.ready(adds[k]), bool(handedOn[k]));
            }
            // This is noted first so that a row whose adds have all gone already, as with groups
            // of one, still passes.
            const bool before = allReady();
            group.handOnIfAwaited();
            QCOMPARE(allReady(), before || awaitedHeld);
        }
        // What was left over goes when the group ends.
        QVERIFY(allReady());
    }
};

QTEST_GUILESS_MAIN(TestReadParts)
#include "tst_read_parts.moc"
