// The multi-buffer MD5 engine against RFC 1321's examples and QCryptographicHash, through every kernel
// this processor has, fed by awkward sources: short reads, failures part-way, many more jobs than lanes.
#include "digest/multibuffer/Engine.h"

#include <QCryptographicHash>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <random>
#include <vector>

using md5mb::Engine;
using md5mb::Kernel;
Q_DECLARE_METATYPE(md5mb::Kernel)

// Heap use of the whole process, so that a test can see what the engine allocates while it runs.
namespace {
std::atomic<std::int64_t> liveBytes { 0 };
std::atomic<std::int64_t> peakBytes { 0 };
std::atomic<std::int64_t> allocations { 0 };

void *counted(void *p)
{
    if (!p)
        throw std::bad_alloc();
    const std::int64_t live = liveBytes += std::int64_t(malloc_usable_size(p));
    std::int64_t peak = peakBytes;
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) { }
    ++allocations;
    return p;
}

void release(void *p) noexcept
{
    if (p)
        liveBytes -= std::int64_t(malloc_usable_size(p));
    std::free(p);
}

void *alignedMalloc(std::size_t size, std::align_val_t alignment)
{
    const auto a = std::size_t(alignment);
    return std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a);
}
} // namespace

void *operator new(std::size_t size)
{
    return counted(std::malloc(std::max<std::size_t>(size, 1)));
}
void *operator new[](std::size_t size)
{
    return counted(std::malloc(std::max<std::size_t>(size, 1)));
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    return counted(alignedMalloc(size, alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return counted(alignedMalloc(size, alignment));
}
void operator delete(void *p) noexcept
{
    release(p);
}
void operator delete[](void *p) noexcept
{
    release(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}

namespace {

const Kernel allKernels[] = { Kernel::Scalar, Kernel::Avx2, Kernel::Avx512 };

QByteArray hex(const md5mb::Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex();
}

QByteArray referenceHex(const char *data, qsizetype size)
{
    return QCryptographicHash::hash(QByteArray::fromRawData(data, size), QCryptographicHash::Md5).toHex();
}

// What the sources of one run saw, shared by all of them.
struct Tracker
{
    std::vector<char> alive; // by job id
    int live = 0;
    int readsAfterFailure = 0;
};

// Hands out a piece of memory in reads of varied sizes, as pipes and networks do, or always as much as
// asked, as a regular file does; optionally fails once failAfter bytes have been read.
class MemorySource : public md5mb::Source
{
public:
    MemorySource(Tracker &tracker, std::uint64_t id, const char *data, qsizetype size, std::uint32_t seed,
        qsizetype failAfter = -1, int error = -EIO)
        : m_tracker(tracker)
        , m_id(id)
        , m_data(data)
        , m_end(failAfter >= 0 ? failAfter : size)
        , m_fails(failAfter >= 0)
        , m_error(error)
        , m_random(seed)
        , m_fileLike(seed % 4 == 0)
    {
        Q_ASSERT(failAfter <= size);
        ++m_tracker.live;
        if (id < m_tracker.alive.size())
            m_tracker.alive[id] = 1;
    }
    ~MemorySource() override
    {
        --m_tracker.live;
        if (m_id < m_tracker.alive.size())
            m_tracker.alive[m_id] = 0;
    }

    [[nodiscard]] std::uint64_t id() const { return m_id; }

    std::ptrdiff_t read(std::byte *into, std::size_t max) override
    {
        if (m_failed)
            ++m_tracker.readsAfterFailure;
        if (m_fails && m_position == m_end) {
            m_failed = true;
            return m_error;
        }
        static constexpr std::size_t shortReads[] = { 1, 3, 55, 63, 64, 65, 127, 200, 4096, 70001 };
        std::size_t n = std::min<std::size_t>(max, std::size_t(m_end - m_position));
        if (!m_fileLike)
            n = std::min(n, shortReads[m_random() % std::size(shortReads)]);
        std::memcpy(into, m_data + m_position, n);
        m_position += qsizetype(n);
        return std::ptrdiff_t(n);
    }

private:
    Tracker &m_tracker;
    std::uint64_t m_id;
    const char *m_data;
    qsizetype m_end;
    qsizetype m_position = 0;
    bool m_fails;
    bool m_failed = false;
    int m_error;
    std::minstd_rand m_random;
    bool m_fileLike;
};

// One job: a slice of the pool, and where (if anywhere) its source fails.
struct Stream
{
    qsizetype offset = 0;
    qsizetype size = 0;
    qsizetype failAfter = -1;
    int error = 0;
};

// What a run of the engine reported, by job id.
struct Outcome
{
    std::vector<md5mb::JobResult> results;
    std::vector<int> timesFinished;
    std::vector<std::uint64_t> order;
    int maxInFlight = 0;
    bool wrongSourceHandedBack = false; // finished() got no source, or another job's
};

} // namespace

class TestMd5MultiBuffer : public QObject
{
    Q_OBJECT

private:
    QByteArray m_pool; // random bytes the streams are cut from

    static void addKernelColumn() { QTest::addColumn<Kernel>("kernel"); }
    // For QSKIP, which has to be called from the test function itself.
    static QByteArray unavailable(Kernel kernel)
    {
        return QByteArray("the ") + md5mb::kernelName(kernel)
            + " kernel cannot run on this processor (or is not built in); not tested";
    }

    Outcome run(Engine &engine, const std::vector<Stream> &streams, Tracker &tracker) const
    {
        Outcome outcome;
        outcome.results.resize(streams.size());
        outcome.timesFinished.resize(streams.size());
        tracker.alive.assign(streams.size(), 0);
        std::size_t nextIndex = 0;
        int inFlight = 0;
        engine.run(
            [&]() -> std::optional<md5mb::Job> {
                if (nextIndex == streams.size())
                    return std::nullopt;
                const std::uint64_t id = nextIndex++;
                const Stream &s = streams[id];
                outcome.maxInFlight = std::max(outcome.maxInFlight, ++inFlight);
                return md5mb::Job { id,
                    std::make_unique<MemorySource>(tracker, id, m_pool.constData() + s.offset, s.size,
                        std::uint32_t(id * 2654435761u + 1), s.failAfter, s.error) };
            },
            [&](std::uint64_t id, const md5mb::JobResult &result, std::unique_ptr<md5mb::Source> source) {
                --inFlight;
                const auto *own = dynamic_cast<const MemorySource *>(source.get());
                if (!own || own->id() != id || !tracker.alive[id])
                    outcome.wrongSourceHandedBack = true;
                outcome.results[id] = result;
                ++outcome.timesFinished[id];
                outcome.order.push_back(id);
            });
        return outcome;
    }

    // Every job reported once, no more than a lane's worth at a time, each source gone by then, and the
    // digests right for every stream that does not fail.
    void checkOutcome(const Engine &engine, const std::vector<Stream> &streams, const Outcome &outcome,
        const Tracker &tracker) const
    {
        QCOMPARE(outcome.order.size(), streams.size());
        QVERIFY(std::all_of(outcome.timesFinished.begin(), outcome.timesFinished.end(),
            [](int times) { return times == 1; }));
        QVERIFY(outcome.maxInFlight <= engine.lanes());
        QVERIFY(!outcome.wrongSourceHandedBack);
        QCOMPARE(tracker.live, 0);
        QCOMPARE(tracker.readsAfterFailure, 0);
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const Stream &s = streams[i];
            const md5mb::JobResult &result = outcome.results[i];
            const QByteArray where
                = "job " + QByteArray::number(qulonglong(i)) + ", " + QByteArray::number(s.size) + " bytes";
            if (s.failAfter >= 0) {
                QVERIFY2(!result.ok(), where.constData());
                QCOMPARE(result.error, s.error);
            } else {
                QVERIFY2(result.ok(), where.constData());
                QCOMPARE(hex(result.digest) + ' ' + where,
                    referenceHex(m_pool.constData() + s.offset, s.size) + ' ' + where);
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        std::mt19937 random(20240611);
        m_pool.resize(8 * 1024 * 1024);
        for (char &c : m_pool)
            c = char(random());
    }

    void rfc1321Suite_data()
    {
        addKernelColumn();
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");
        const struct
        {
            const char *message;
            const char *expected;
        } suite[] = {
            { "", "d41d8cd98f00b204e9800998ecf8427e" },
            { "a", "0cc175b9c0f1b6a831c399e269772661" },
            { "abc", "900150983cd24fb0d6963f7d28e17f72" },
            { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
            { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
            { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                "d174ab98d277d9f5a5611c2c9f419d9f" },
            { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a" },
        };
        for (Kernel kernel : allKernels) {
            for (const auto &entry : suite) {
                QTest::addRow("%s \"%.20s\"", md5mb::kernelName(kernel), entry.message)
                    << kernel << QByteArray(entry.message) << QByteArray(entry.expected);
            }
        }
    }
    void rfc1321Suite()
    {
        QFETCH(Kernel, kernel);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        if (!md5mb::kernelAvailable(kernel))
            QSKIP(unavailable(kernel).constData());
        Engine engine(kernel);
        QCOMPARE(engine.kernel(), kernel);

        // Alone, and again as one of as many copies as there are lanes, so that every lane computes it.
        for (int copies : { 1, engine.lanes() }) {
            Tracker tracker;
            std::vector<md5mb::JobResult> results;
            int given = 0;
            engine.run(
                [&]() -> std::optional<md5mb::Job> {
                    if (given == copies)
                        return std::nullopt;
                    ++given;
                    return md5mb::Job { 0,
                        std::make_unique<MemorySource>(tracker, 0, message.constData(), message.size(), 1) };
                },
                [&](std::uint64_t, const md5mb::JobResult &result, std::unique_ptr<md5mb::Source>) {
                    results.push_back(result);
                });
            QCOMPARE(int(results.size()), copies);
            for (const md5mb::JobResult &result : results) {
                QVERIFY(result.ok());
                QCOMPARE(hex(result.digest), expected);
            }
        }
    }

    void matchesQCryptographicHash_data()
    {
        addKernelColumn();
        QTest::addColumn<int>("chunkBytes");
        for (Kernel kernel : allKernels) {
            QTest::addRow("%s, 256 KiB buffers", md5mb::kernelName(kernel)) << kernel << 256 * 1024;
            // Buffers of two blocks: every refill carries a tail and padding fills the buffer.
            QTest::addRow("%s, 128-byte buffers", md5mb::kernelName(kernel)) << kernel << 128;
        }
    }
    void matchesQCryptographicHash()
    {
        QFETCH(Kernel, kernel);
        QFETCH(int, chunkBytes);
        if (!md5mb::kernelAvailable(kernel))
            QSKIP(unavailable(kernel).constData());
        Engine engine(kernel, std::size_t(chunkBytes));
        QCOMPARE(engine.kernel(), kernel);
        const auto chunk = qsizetype(engine.chunkBytes());

        // Every length over the first blocks (padding in one block up to 55, in two from 56), the
        // lengths around the buffer's size and twice it, and long streams of random length.
        std::vector<qsizetype> sizes;
        for (qsizetype n = 0; n <= 300; ++n)
            sizes.push_back(n);
        for (qsizetype edge : { chunk, 2 * chunk }) {
            for (qsizetype delta : { -65, -64, -63, -57, -56, -55, -1, 0, 1, 55, 56, 57, 63, 64, 65 })
                sizes.push_back(edge + delta);
        }
        std::mt19937_64 random(chunkBytes * 31 + int(kernel));
        for (int i = 0; i < 8; ++i)
            sizes.push_back(qsizetype(random() % (5u * 1024 * 1024)));
        sizes.push_back(6 * 1024 * 1024 + 7);

        std::vector<Stream> streams;
        for (qsizetype size : sizes)
            streams.push_back({ qsizetype(random() % std::uint64_t(m_pool.size() - size + 1)), size });
        std::shuffle(streams.begin(), streams.end(), random);
        QVERIFY(int(streams.size()) > 4 * engine.lanes());

        Tracker tracker;
        const Outcome outcome = run(engine, streams, tracker);
        checkOutcome(engine, streams, outcome, tracker);
    }

    void failingSourceGivesItsErrorAndSparesTheOthers_data()
    {
        addKernelColumn();
        for (Kernel kernel : allKernels)
            QTest::newRow(md5mb::kernelName(kernel)) << kernel;
    }
    void failingSourceGivesItsErrorAndSparesTheOthers()
    {
        QFETCH(Kernel, kernel);
        if (!md5mb::kernelAvailable(kernel))
            QSKIP(unavailable(kernel).constData());
        Engine engine(kernel, 4096);

        // Failures at the first read, inside the first block, on block and buffer edges and far in,
        // spread among good streams so that they share the lanes' registers with them.
        const struct
        {
            qsizetype failAfter;
            int error;
        } failures[] = { { 0, -EIO }, { 1, -EIO }, { 63, -EIO }, { 64, -EIO }, { 65, -EIO }, { 4095, -EIO },
            { 4096, -EIO }, { 4097, -EIO }, { 1000000, -EIO }, { 130, -EACCES } };
        std::mt19937_64 random(77 + int(kernel));
        std::vector<Stream> streams;
        for (const auto &failure : failures) {
            for (int i = 0; i < 3; ++i)
                streams.push_back({ 0, qsizetype(random() % 300000), -1, 0 });
            streams.push_back(
                { 0, failure.failAfter + qsizetype(random() % 5000), failure.failAfter, failure.error });
        }
        for (Stream &s : streams)
            s.offset = qsizetype(random() % std::uint64_t(m_pool.size() - s.size + 1));

        Tracker tracker;
        const Outcome outcome = run(engine, streams, tracker);
        checkOutcome(engine, streams, outcome, tracker);
    }

    void laterJobsOvertakeALongOne_data()
    {
        addKernelColumn();
        for (Kernel kernel : { Kernel::Avx2, Kernel::Avx512 })
            QTest::newRow(md5mb::kernelName(kernel)) << kernel;
    }
    void laterJobsOvertakeALongOne()
    {
        QFETCH(Kernel, kernel);
        if (!md5mb::kernelAvailable(kernel))
            QSKIP(unavailable(kernel).constData());
        Engine engine(kernel, 4096);
        std::vector<Stream> streams { { 0, 4 * 1024 * 1024 } };
        for (int i = 0; i < 10 * engine.lanes(); ++i)
            streams.push_back({ qsizetype(i) * 1000, 2000 });
        Tracker tracker;
        const Outcome outcome = run(engine, streams, tracker);
        checkOutcome(engine, streams, outcome, tracker);
        QCOMPARE(outcome.order.back(), std::uint64_t(0));
    }

    void memoryDoesNotGrowWithJobs_data()
    {
        addKernelColumn();
        for (Kernel kernel : allKernels)
            QTest::newRow(md5mb::kernelName(kernel)) << kernel;
    }
    void memoryDoesNotGrowWithJobs()
    {
        QFETCH(Kernel, kernel);
        if (!md5mb::kernelAvailable(kernel))
            QSKIP(unavailable(kernel).constData());
        Engine engine(kernel, 4096);

        // The only allocations during a run are the test's own sources, one per job; the highest heap
        // use during the run is then the same for 100 jobs as for 10,000.
        Tracker tracker;
        tracker.alive.assign(10000, 0);
        std::vector<md5mb::JobResult> results(10000);
        std::size_t jobs = 0;
        std::size_t given = 0;
        std::size_t finished = 0;
        const Engine::NextJob next = [&]() -> std::optional<md5mb::Job> {
            if (given == jobs)
                return std::nullopt;
            const std::uint64_t id = given++;
            return md5mb::Job { id,
                std::make_unique<MemorySource>(
                    tracker, id, m_pool.constData() + id, qsizetype(id % 9000), std::uint32_t(id)) };
        };
        const Engine::Finished done
            = [&](std::uint64_t id, const md5mb::JobResult &result, std::unique_ptr<md5mb::Source>) {
                  results[id] = result;
                  ++finished;
              };
        auto measure = [&](std::size_t count) {
            jobs = count;
            given = finished = 0;
            const std::int64_t before = liveBytes;
            peakBytes.store(before);
            const std::int64_t allocationsBefore = allocations;
            engine.run(next, done);
            return std::pair { peakBytes - before, allocations - allocationsBefore - std::int64_t(count) };
        };

        const auto few = measure(100);
        QCOMPARE(finished, std::size_t(100));
        const auto many = measure(10000);
        QCOMPARE(finished, std::size_t(10000));
        QCOMPARE(many.second, std::int64_t(0));
        QCOMPARE(few.second, std::int64_t(0));
        QVERIFY(few.first > 0); // the sources themselves were seen
        QCOMPARE(many.first, few.first);
        QCOMPARE(tracker.live, 0);
        // The digests were still right at the end.
        for (std::size_t id : { std::size_t(0), std::size_t(4321), std::size_t(9999) }) {
            QVERIFY(results[id].ok());
            QCOMPARE(hex(results[id].digest), referenceHex(m_pool.constData() + id, qsizetype(id % 9000)));
        }
    }

    void exceptionLeavesNothingBehind()
    {
        // A caller's exception out of finished() destroys the sources still held, and the next run
        // starts clean: no lane keeps a half-done chain from the interrupted one.
        Engine engine(md5mb::bestKernel(), 256);
        std::vector<Stream> streams;
        for (int i = 0; i < 4 * engine.lanes(); ++i)
            streams.push_back({ qsizetype(i) * 100, 1000 + i * 37 });
        Tracker tracker;
        tracker.alive.assign(streams.size(), 0);
        std::size_t given = 0;
        int finished = 0;
        struct Stop
        {
        };
        bool stopped = false;
        try {
            engine.run(
                [&]() -> std::optional<md5mb::Job> {
                    if (given == streams.size())
                        return std::nullopt;
                    const std::uint64_t id = given++;
                    return md5mb::Job { id,
                        std::make_unique<MemorySource>(
                            tracker, id, m_pool.constData() + streams[id].offset, streams[id].size, 4) };
                },
                [&](std::uint64_t, const md5mb::JobResult &, std::unique_ptr<md5mb::Source>) {
                    if (++finished == 3)
                        throw Stop {};
                });
        } catch (const Stop &) {
            stopped = true;
        }
        QVERIFY(stopped);
        QCOMPARE(tracker.live, 0);

        const Outcome outcome = run(engine, streams, tracker);
        checkOutcome(engine, streams, outcome, tracker);
    }

    // The owner submits each job's bytes in pieces as they come, of any size: pieces that end inside a
    // block, pieces shorter than a block, empty ones, and jobs of every length around a block's
    // padding. Each context comes back once its piece is consumed, the digest is the whole's, and a
    // lane's worth and more run at once, so jobs finish in another order than they started.
    void submitInPieces_data()
    {
        addKernelColumn();
        QTest::addColumn<QList<int>>("pieces"); // cycled through for every job
        QTest::addColumn<int>("jobs");
        for (Kernel kernel : allKernels) {
            const char *name = md5mb::kernelName(kernel);
            QTest::addRow("%s, odd pieces", name)
                << kernel << QList<int> { 1, 63, 65, 3, 127, 129, 700 } << 40;
            QTest::addRow("%s, whole blocks", name) << kernel << QList<int> { 64, 4096 } << 40;
            QTest::addRow("%s, with empty pieces", name) << kernel << QList<int> { 0, 55, 0, 57, 64 } << 40;
            QTest::addRow("%s, one piece each", name) << kernel << QList<int> { 1 << 30 } << 40;
            QTest::addRow("%s, fewer jobs than lanes", name) << kernel << QList<int> { 100, 1000 } << 3;
        }
    }
    void submitInPieces()
    {
        QFETCH(Kernel, kernel);
        QFETCH(QList<int>, pieces);
        QFETCH(int, jobs);
        if (!md5mb::kernelAvailable(kernel))
            QSKIP(unavailable(kernel).constData());
        Engine engine(kernel);

        // Lengths around the padding's edges and across many blocks; the first job is the longest.
        std::vector<qsizetype> lengths;
        for (int j = 0; j < jobs; ++j)
            lengths.push_back(j == 0 ? 300000 : qsizetype((j * 7919) % 9000 + (j % 5 == 0 ? 55 : j % 130)));
        std::vector<md5mb::Context> contexts(lengths.size());
        std::vector<qsizetype> given(lengths.size(), 0); // bytes submitted so far
        std::vector<int> piece(lengths.size(), 0);
        std::vector<int> finishedTimes(lengths.size(), 0);
        std::vector<std::uint64_t> order;
        int inEngineMost = 0;

        // Submits job j's next piece; what the engine hands back in turn is submitted on, until it
        // hands nothing back.
        const auto submitNext = [&](md5mb::Context *context) {
            while (context) {
                const std::size_t j = context->id;
                if (context->finished()) {
                    ++finishedTimes[j];
                    order.push_back(j);
                    return;
                }
                const qsizetype n
                    = std::min<qsizetype>(pieces[piece[j]++ % pieces.size()], lengths[j] - given[j]);
                const auto flags = md5mb::Submit((given[j] == 0 ? unsigned(md5mb::Submit::First) : 0u)
                    | (given[j] + n == lengths[j] ? unsigned(md5mb::Submit::Last) : 0u));
                const std::span<const std::byte> bytes(
                    reinterpret_cast<const std::byte *>(m_pool.constData()) + j * 1000 + given[j],
                    std::size_t(n));
                given[j] += n;
                context = engine.submit(*context, bytes, flags);
                inEngineMost = std::max(inEngineMost, engine.lanesInUse());
                QVERIFY(engine.lanesInUse() < engine.lanes()); // a lane is free after every submit
            }
        };
        for (std::size_t j = 0; j < contexts.size(); ++j) {
            contexts[j].id = j;
            submitNext(&contexts[j]);
        }
        if (jobs < engine.lanes() - 1 && kernel != Kernel::Scalar) {
            // Fewer jobs than lanes: nothing hashed until asked.
            QVERIFY(std::any_of(
                contexts.begin(), contexts.end(), [](const md5mb::Context &c) { return c.inEngine(); }));
        }
        while (md5mb::Context *back = engine.flush())
            submitNext(back);
        QCOMPARE(engine.lanesInUse(), 0);
        QVERIFY(engine.flush() == nullptr);

        QCOMPARE(order.size(), contexts.size());
        for (std::size_t j = 0; j < contexts.size(); ++j) {
            QCOMPARE(finishedTimes[j], 1);
            QCOMPARE(contexts[j].length(), std::uint64_t(lengths[j]));
            QCOMPARE(hex(contexts[j].digest()), referenceHex(m_pool.constData() + j * 1000, lengths[j]));
        }
        if (engine.lanes() > 1 && jobs > engine.lanes()) {
            QVERIFY(inEngineMost > 1);
            QVERIFY(order.front() != 0); // the longest, started first, did not finish first
        }
    }

    // A context handed back and then abandoned with the engine's other work starts clean when used
    // again, and an empty message comes out right whole or in a last empty piece.
    void abandonAndEmpty()
    {
        Engine engine(md5mb::bestKernel());
        md5mb::Context context;
        const auto *pool = reinterpret_cast<const std::byte *>(m_pool.constData());
        QVERIFY(
            engine.submit(context, { pool, 640 }, md5mb::Submit::First) == nullptr || engine.lanes() == 1);
        engine.abandonAll();
        QCOMPARE(engine.lanesInUse(), 0);
        QVERIFY(!context.inEngine());
        md5mb::Context *back = engine.submit(context, {}, md5mb::Submit::Entire);
        if (!back)
            back = engine.flush();
        QCOMPARE(back, &context);
        QVERIFY(context.finished());
        QCOMPARE(hex(context.digest()), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));

        // A piece inside a block comes back at once; the last, empty piece closes the message.
        QCOMPARE(engine.submit(context, { pool, 10 }, md5mb::Submit::First), &context);
        QVERIFY(!context.finished());
        back = engine.submit(context, {}, md5mb::Submit::Last);
        if (!back)
            back = engine.flush();
        QCOMPARE(back, &context);
        QCOMPARE(hex(context.digest()), referenceHex(m_pool.constData(), 10));
    }

    void kernelChoice_data()
    {
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<Kernel>("ceiling");
        QTest::newRow("scalar") << QByteArray("scalar") << Kernel::Scalar;
        QTest::newRow("avx2") << QByteArray("avx2") << Kernel::Avx2;
        QTest::newRow("avx512") << QByteArray("avx512") << Kernel::Avx512;
        QTest::newRow("unknown name") << QByteArray("sse9") << Kernel::Avx512;
        QTest::newRow("empty") << QByteArray("") << Kernel::Avx512;
    }
    void kernelChoice()
    {
        QFETCH(QByteArray, asked);
        QFETCH(Kernel, ceiling);
        // A name can only lower the choice: what it names, or the best there is if that is less; an
        // unknown name leaves the choice alone.
        const Kernel best = md5mb::bestKernel();
        QVERIFY(md5mb::kernelAvailable(best));
        const Kernel chosen
            = md5mb::bestKernel(md5mb::kernelNamed(asked.toStdString()).value_or(Kernel::Avx512));
        QCOMPARE(chosen, std::min(best, ceiling));
    }

    // The engine's own reading of the processor agrees with the compiler's: a kernel wrongly thought
    // missing would only make every run slower, and tests of it would skip without a word.
    void kernelsFoundAsTheCompilerFindsThem()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        QCOMPARE(md5mb::kernelAvailable(Kernel::Avx2), bool(__builtin_cpu_supports("avx2")));
        QCOMPARE(md5mb::kernelAvailable(Kernel::Avx512),
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                && __builtin_cpu_supports("avx512vl"));
#else
        QSKIP("only x86 processors have these kernels");
#endif
        QVERIFY(md5mb::kernelAvailable(Kernel::Scalar));
    }
};

QTEST_GUILESS_MAIN(TestMd5MultiBuffer)
#include "tst_md5_multibuffer.moc"
