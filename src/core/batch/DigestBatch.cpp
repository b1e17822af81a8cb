#include "batch/DigestBatch.h"

#include "batch/ReadParts.h"

#include "digest/FileSource.h"
#include "digest/HashStream.h"
#include "digest/multibuffer/Engine.h"
#include "platform/Descriptors.h"
#include "platform/ReadRing.h"
#include "platform/Renames.h"
#include "platform/SystemErrors.h"
#include "platform/VbError.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>

namespace batch {

namespace {

platform::Failure outOfMemory()
{
    return { platform::OutOfMemory, platform::errorDescription(platform::OutOfMemory) };
}

FileResult failed(platform::Failure failure)
{
    FileResult result;
    result.failure = std::move(failure);
    return result;
}

} // namespace

class ReaderSpares
{
public:
    // An engine for this kernel, if one was left.
    std::unique_ptr<md5mb::Engine> engine(md5mb::Kernel kernel)
    {
        const std::lock_guard lock(m_mutex);
        for (auto &engine : m_engines) {
            if (engine->kernel() == kernel) {
                auto taken = std::move(engine);
                engine = std::move(m_engines.back());
                m_engines.pop_back();
                return taken;
            }
        }
        return nullptr;
    }
    std::unique_ptr<platform::ReadRing> ring()
    {
        const std::lock_guard lock(m_mutex);
        if (m_rings.empty())
            return nullptr;
        auto taken = std::move(m_rings.back());
        m_rings.pop_back();
        return taken;
    }
    void leave(std::unique_ptr<md5mb::Engine> engine, std::unique_ptr<platform::ReadRing> ring)
    {
        const std::lock_guard lock(m_mutex);
        // As many as run at once, a few at most.
        if (engine && m_engines.size() < Most)
            m_engines.push_back(std::move(engine));
        // A ring that refused reads is not handed on.
        if (ring && !ring->refused() && ring->inFlight() == 0 && m_rings.size() < Most)
            m_rings.push_back(std::move(ring));
    }

    // What platform::openFilesAvailable says, looked at again every few batches only: it reads
    // /proc/self/fd, which takes longer than planning a batch of small files.
    qint64 openFilesAvailable()
    {
        const std::lock_guard lock(m_mutex);
        if (m_looksLeft == 0) {
            m_available = platform::openFilesAvailable();
            m_looksLeft = LookEvery;
        }
        --m_looksLeft;
        return m_available;
    }

private:
    static constexpr std::size_t Most = 4;
    static constexpr int LookEvery = 16;
    int m_looksLeft = 0;
    qint64 m_available = 0;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<md5mb::Engine>> m_engines;
    std::vector<std::unique_ptr<platform::ReadRing>> m_rings;
};

ReadSwitches readSwitches(const char *kernel, const char *ring)
{
    ReadSwitches switches;
    if (kernel) {
        if (const auto named = md5mb::kernelNamed(kernel))
            switches.kernelCeiling = *named;
    }
    switches.ring = !(ring && std::string_view(ring) == "0");
    return switches;
}

std::shared_ptr<ReaderSpares> makeReaderSpares()
{
    return std::make_shared<ReaderSpares>();
}

namespace {

// Files held open at once: those ahead, the one being finished, and a few for each thread's own use,
// within what the process may still open.
std::size_t lookAheadFor(std::size_t files, int threads, std::size_t reserved, ReaderSpares *spares)
{
    if (files <= 1)
        return 1; // nothing to read ahead of; spares the look at the open files
    const qint64 available = spares ? spares->openFilesAvailable() : platform::openFilesAvailable();
    return openFileBudget(files, threads, reserved, available, DigestBatch::MaxLookAhead);
}

} // namespace

// Reads files for the batch, on a thread of its own or, when none could be started, on the taker's.
class DigestBatch::Worker
{
public:
    explicit Worker(DigestBatch &batch)
        : m_batch(batch)
    { }
    virtual ~Worker() = default;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Works until every file is claimed or the batch stops.
    virtual void runAll() = 0;
    // Works on the taker's thread until result i is ready.
    virtual void runUntilReady(std::size_t i) = 0;
    // Gives back what reading took (buffers, a ring) once this worker's thread has no more to do.
    virtual void release() { }

protected:
    [[nodiscard]] digest::ReadWatch watch() const { return { &m_batch.m_bytesRead, &m_batch.m_cancel }; }
    DigestBatch &m_batch;
};

// One MD5 chain per file, through the hashing component.
class DigestBatch::ChainWorker final : public Worker
{
public:
    ChainWorker(DigestBatch &batch, digest::Reading reading)
        : Worker(batch)
        , m_reading(reading)
        , m_createHashedData(batch.m_settings.createHashedData ? batch.m_settings.createHashedData
                                                               : platform::realHashedDataFactory())
    { }

    void runAll() override
    {
        while (const auto i = m_batch.m_window.claim())
            m_batch.m_window.publish(*i, digestOne(m_batch.m_jobs[*i]));
    }

    void runUntilReady(std::size_t i) override
    {
        while (!m_batch.m_window.ready(i)) {
            const auto next = m_batch.m_window.tryClaim();
            if (!next)
                return;
            m_batch.m_window.publish(*next, digestOne(m_batch.m_jobs[*next]));
        }
    }

private:
    FileResult digestOne(const ReadJob &job)
    {
        FileResult result;
        if (job.skip)
            return result;
        try {
            const bool md5 = !job.algorithm || job.algorithm->isMd5();
            auto digested = md5 ? digest::digestFile(job.path, m_createHashedData, watch(), m_reading,
                                &job.lookedAt, &job.below, job.lease)
                                : digest::digestFileWith(job.path, *job.algorithm,
                                    job.digestBytes > 0 ? job.digestBytes : job.algorithm->bytes, watch(),
                                    m_reading, &job.lookedAt, &job.below);
            if (!digested)
                return failed(digested.failure());
            result.digest = digested->digest;
            result.identity = digested->file->identityAtOpen();
            if (job.keepOpen)
                result.file = std::move(digested->file);
        } catch (const std::bad_alloc &) {
            return failed(outOfMemory());
        }
        return result;
    }

    digest::Reading m_reading;
    platform::HashedDataFactory m_createHashedData;
};

// Many files at once through a multi-buffer engine of this worker's own, fed as reads land.
//
// Files are read ahead through a ring, dozens of reads at a time and several chunks of a large file
// at once, and each file's bytes are submitted to the engine when they are in memory: a cold disk gets
// many requests at once, files already in memory cost one system call per group, and no lane waits on
// a read. The engine hands a file back when it has consumed its bytes, and its next chunk goes in.
// Without a ring (or for a file whose read ahead came back short or failed) a file is read here with
// plain calls, a chunk at a time, when the engine has consumed the last.
class DigestBatch::EngineWorker final : public Worker
{
public:
    EngineWorker(DigestBatch &batch, std::unique_ptr<md5mb::Engine> engine,
        std::unique_ptr<platform::ReadRing> ring, std::size_t openCap)
        : Worker(batch)
        , m_engine(std::move(engine))
        , m_ring(ring                              ? std::move(ring)
                  : batch.m_settings.switches.ring ? platform::ReadRing::create(RingDepth::Deep)
                                                   : nullptr)
        , m_openCap(std::max<std::size_t>(openCap, 1))
    { }

    void runAll() override
    {
        // The engine starts again only once it can fill its lanes, not for every file taken.
        const std::size_t room = std::min(std::size_t(m_engine->lanes()), m_batch.m_window.capacity());
        while (m_batch.m_window.waitForRoom(room))
            runEngine();
    }

    void runUntilReady(std::size_t i) override
    {
        while (!m_batch.m_window.ready(i))
            if (!runEngine())
                return;
    }

    void release() override
    {
        if (m_batch.m_settings.spares)
            m_batch.m_settings.spares->leave(std::move(m_engine), std::move(m_ring));
        m_ring.reset();
        m_engine.reset();
        m_buffers = ReadAheadBuffers();
        m_spareFeeds.clear();
    }

    [[nodiscard]] bool usesRing() const { return m_ring && !m_ring->refused(); }

    static constexpr std::size_t PublishGroup = 16;
    // Chunks of one file read ahead at once, and bytes read and not yet hashed by this worker: as
    // much as the engine's lanes held when each read for itself.
    static constexpr std::size_t ChunksPerFile = 4;
    static constexpr std::size_t BytesHeldMost = std::size_t(4) << 20;
    static_assert(ReadAheadBuffers::MaxBytes >= EngineChunk);
    static constexpr std::size_t SpareFeeds = 128;

private:
    struct Feed;
    struct Chunk
    {
        enum State { Free, Reading, Landed, Dropped };
        Feed *feed = nullptr;
        State state = Free;
        std::unique_ptr<std::byte[]> bytes;
        std::size_t asked = 0;
        std::ptrdiff_t got = 0; // bytes landed, or the negative errno
    };
    // A file open here: its reads, its chain, and its result once known.
    struct Feed
    {
        std::size_t index = 0;
        std::unique_ptr<digest::FileSource> source;
        md5mb::Context context;
        qint64 size = 0; // at its open
        qint64 nextRead = 0; // where the next read ahead starts
        std::array<Chunk, ChunksPerFile> chunks;
        std::size_t head = 0; // chunks[head .. head + queued) in the file's order
        std::size_t queued = 0;
        int reading = 0; // reads in flight, dropped ones included: the feed stays while there are any
        bool plain = false; // read here with plain calls
        bool inEngine = false;
        bool holdsHead = false; // the engine has chunks[head]'s bytes
        bool started = false;
        std::unique_ptr<std::byte[]> plainBytes;
        std::optional<FileResult> result;
    };

    Chunk &headChunk(Feed &feed) { return feed.chunks[feed.head]; }

    void giveBack(Chunk &chunk)
    {
        m_bytesHeld -= chunk.asked;
        m_buffers.give(chunk.asked, std::move(chunk.bytes));
        chunk.state = Chunk::Free;
    }
    void popHead(Feed &feed)
    {
        giveBack(headChunk(feed));
        feed.head = (feed.head + 1) % ChunksPerFile;
        --feed.queued;
        feed.holdsHead = false;
    }

    // From here on the file is read with plain calls, from where its bytes were consumed: the reads
    // ahead still in flight are dropped when they land.
    void goPlain(Feed &feed)
    {
        feed.plain = true;
        for (std::size_t k = feed.holdsHead ? 1 : 0; k < feed.queued; ++k) {
            Chunk &chunk = feed.chunks[(feed.head + k) % ChunksPerFile];
            if (chunk.state == Chunk::Landed)
                giveBack(chunk);
            else
                chunk.state = Chunk::Dropped;
        }
        feed.queued = feed.holdsHead ? 1 : 0;
    }

    void open(std::size_t i)
    {
        const ReadJob &job = m_batch.m_jobs[i];
        if (job.skip) {
            m_results->add(i, {});
            return;
        }
        try {
            auto opened = platform::OpenedFile::open(
                job.path, platform::OpenedFile::Access::Read, &job.lookedAt, &job.below);
            if (!opened) {
                m_results->add(i, failed(opened.failure()));
                return;
            }
            if (job.lease) {
                if (auto refused = opened.value()->takeReadLease()) {
                    m_results->add(i, failed(std::move(*refused)));
                    return;
                }
            }
            // Kept from files done before: a small file costs no allocation of its own here.
            std::unique_ptr<Feed> feed;
            if (m_spareFeeds.empty()) {
                feed = std::make_unique<Feed>();
            } else {
                feed = std::move(m_spareFeeds.back());
                m_spareFeeds.pop_back();
            }
            feed->index = i;
            feed->size = opened.value()->identityAtOpen().size;
            feed->source = std::make_unique<digest::FileSource>(std::move(opened.value()), watch());
            feed->context.id = reinterpret_cast<std::uintptr_t>(feed.get());
            feed->nextRead = 0;
            feed->head = feed->queued = 0;
            feed->reading = 0;
            feed->inEngine = feed->holdsHead = feed->started = false;
            feed->result.reset();
            // A file whose size says nothing is read to its end with plain calls.
            feed->plain = !usesRing() || feed->size <= 0;
            for (Chunk &chunk : feed->chunks)
                chunk.feed = feed.get();
            m_feeds.push_back(std::move(feed));
        } catch (const std::bad_alloc &) {
            m_results->add(i, failed(outOfMemory()));
        }
    }

    // Sends reads ahead for the files in their order, a chunk for each before a second for any, as
    // far as the ring's depth and the bytes held allow: every lane gets a file's bytes before one file
    // is read far ahead.
    void queueReads()
    {
        if (!usesRing())
            return;
        for (std::size_t level = 1; level <= ChunksPerFile; ++level) {
            for (auto &owned : m_feeds) {
                Feed &feed = *owned;
                if (m_ring->inFlight() >= m_depth.depth())
                    return;
                if (feed.plain || feed.result || feed.nextRead >= feed.size || feed.queued >= level)
                    continue;
                const std::size_t length
                    = std::size_t(std::min<qint64>(feed.size - feed.nextRead, qint64(EngineChunk)));
                if (m_bytesHeld > 0 && m_bytesHeld + length > BytesHeldMost)
                    return;
                Chunk &chunk = feed.chunks[(feed.head + feed.queued) % ChunksPerFile];
                chunk.bytes = m_buffers.take(length);
                if (!m_ring->queueRead(feed.source->file(), chunk.bytes.get(), length, feed.nextRead,
                        reinterpret_cast<std::uintptr_t>(&chunk))) {
                    m_buffers.give(length, std::move(chunk.bytes));
                    return;
                }
                chunk.state = Chunk::Reading;
                chunk.asked = length;
                m_bytesHeld += length;
                feed.nextRead += qint64(length);
                ++feed.queued;
                ++feed.reading;
            }
        }
    }

    void collect(bool wait)
    {
        m_completions.clear();
        m_ring->collect(m_completions, wait);
        for (const auto &done : m_completions) {
            auto *chunk = reinterpret_cast<Chunk *>(std::uintptr_t(done.tag));
            --chunk->feed->reading;
            if (chunk->state == Chunk::Dropped) {
                giveBack(*chunk);
                continue;
            }
            chunk->state = Chunk::Landed;
            chunk->got = done.result;
        }
        m_depth.afterCollect(m_ring->inFlight());
    }

    [[nodiscard]] static md5mb::Submit flags(Feed &feed, bool last)
    {
        const bool first = !feed.started;
        feed.started = true;
        return md5mb::Submit(
            (first ? unsigned(md5mb::Submit::First) : 0u) | (last ? unsigned(md5mb::Submit::Last) : 0u));
    }

    md5mb::Context *submit(Feed &feed, std::span<const std::byte> bytes, bool last)
    {
        feed.inEngine = true;
        return m_engine->submit(feed.context, bytes, flags(feed, last));
    }

    void fail(Feed &feed, int error)
    {
        FileResult done;
        try {
            const auto digested = digest::engineDigest(md5mb::JobResult { {}, error }, feed.source.get());
            done = failed(digested.failure());
        } catch (const std::bad_alloc &) {
            done = failed(outOfMemory());
        }
        feed.result = std::move(done);
    }

    // The file's next bytes to the engine, when there are any to give: what the engine hands back.
    md5mb::Context *advance(Feed &feed)
    {
        if (feed.inEngine || feed.result)
            return nullptr;
        if (!feed.plain) {
            if (feed.queued == 0 || headChunk(feed).state != Chunk::Landed)
                return nullptr;
            Chunk &chunk = headChunk(feed);
            if (chunk.got == std::ptrdiff_t(chunk.asked)) {
                if (!feed.source->landed(chunk.asked)) {
                    fail(feed, -ECANCELED);
                    return nullptr;
                }
                const bool last = feed.source->offset() == feed.size;
                if (last) {
                    if (feed.size <= qint64(EngineChunk))
                        m_batch.m_readAhead.fetch_add(1, std::memory_order_relaxed);
                    if (feed.source->endCheck()) {
                        fail(feed, -ESTALE);
                        return nullptr;
                    }
                }
                feed.holdsHead = true;
                return submit(feed, { chunk.bytes.get(), chunk.asked }, last);
            }
            // Short, or failed: what came is hashed, and the rest is read (or its failure found) with
            // plain calls.
            if (chunk.got > 0 && feed.source->landed(std::size_t(chunk.got))) {
                feed.holdsHead = true;
                goPlain(feed);
                return submit(feed, { chunk.bytes.get(), std::size_t(chunk.got) }, false);
            }
            goPlain(feed);
        }
        if (feed.reading > 0)
            return nullptr; // reads ahead dropped and still in flight write where the file's were
        if (!feed.plainBytes)
            feed.plainBytes = m_buffers.take(EngineChunk);
        const std::ptrdiff_t got = feed.source->read(feed.plainBytes.get(), EngineChunk);
        if (got < 0) {
            fail(feed, int(std::max<std::ptrdiff_t>(got, INT_MIN)));
            return nullptr;
        }
        return submit(feed, { feed.plainBytes.get(), std::size_t(got) }, got == 0);
    }

    void finish(Feed &feed)
    {
        FileResult done;
        try {
            const auto digested
                = digest::engineDigest(md5mb::JobResult { feed.context.digest(), 0 }, feed.source.get());
            if (!digested) {
                done = failed(digested.failure());
            } else {
                done.digest = digested.value();
                done.identity = feed.source->identity();
                if (m_batch.m_jobs[feed.index].keepOpen)
                    done.file = feed.source->takeFile();
            }
        } catch (const std::bad_alloc &) {
            done = failed(outOfMemory());
        }
        feed.result = std::move(done);
    }

    // What the engine hands back: a file done, or one whose bytes are consumed and whose next go in.
    void handle(md5mb::Context *back)
    {
        while (back) {
            Feed &feed = *reinterpret_cast<Feed *>(std::uintptr_t(back->id));
            feed.inEngine = false;
            if (feed.holdsHead)
                popHead(feed);
            if (back->finished()) {
                finish(feed);
                return;
            }
            back = advance(feed);
        }
    }

    // Results of the files done go to the taker once no read ahead may still write into their memory.
    void retire()
    {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < m_feeds.size(); ++k) {
            Feed &feed = *m_feeds[k];
            if (feed.result && feed.reading == 0) {
                const bool large = feed.size > qint64(EngineChunk);
                for (std::size_t c = 0; c < feed.queued; ++c)
                    giveBack(feed.chunks[(feed.head + c) % ChunksPerFile]);
                if (feed.plainBytes)
                    m_buffers.give(EngineChunk, std::move(feed.plainBytes));
                m_results->add(feed.index, std::move(*feed.result));
                feed.result.reset();
                feed.source.reset();
                // A large file's result is worth a lock of its own: the files after it take a while.
                if (large)
                    m_results->flush();
                if (m_spareFeeds.size() < SpareFeeds)
                    m_spareFeeds.push_back(std::move(m_feeds[k]));
                else
                    m_feeds[k].reset();
                continue;
            }
            if (kept != k)
                m_feeds[kept] = std::move(m_feeds[k]);
            ++kept;
        }
        m_feeds.resize(kept);
    }

    // Feeds the engine until the window is full or every file is claimed. Never waits for room: a full
    // window ends this run once the files open here are done, since one of them may be the file the
    // taker waits for. False when nothing was claimed.
    bool runEngine()
    {
        bool claimed = false;
        bool claiming = true;
        OrderedWindow<FileResult> &window = m_batch.m_window;
        ResultGroup<FileResult> results(window, PublishGroup);
        m_results = &results;
        // The ring may write into the buffers of the files open here until its reads are collected;
        // and what is done must reach the taker before this worker waits or leaves.
        const auto settle = qScopeGuard([&] {
            if (m_ring)
                m_ring->drain();
            m_engine->abandonAll();
            for (auto &feed : m_feeds)
                results.add(feed->index, feed->result ? std::move(*feed->result) : failed(outOfMemory()));
            m_feeds.clear();
            m_bytesHeld = 0;
            results.flush();
            m_results = nullptr;
        });
        try {
            for (;;) {
                std::size_t ready = 0;
                for (const auto &feed : m_feeds) {
                    if (!feed->inEngine && !feed->result
                        && (feed->plain || (feed->queued > 0 && headChunk(*feed).state == Chunk::Landed)))
                        ++ready;
                }
                while (claiming) {
                    const std::size_t wanted = filesToClaim({ usesRing(), m_ring ? m_ring->inFlight() : 0,
                        m_depth.depth(), ready, std::size_t(m_engine->lanes()), m_feeds.size(), m_openCap });
                    if (wanted == 0)
                        break;
                    const auto [first, count] = window.tryClaimMany(wanted);
                    if (count == 0) {
                        claiming = false;
                        break;
                    }
                    claimed = true;
                    for (std::size_t i = first; i < first + count; ++i)
                        open(i);
                    ready += count;
                }
                queueReads();
                if (m_ring && m_ring->inFlight() > 0)
                    collect(false);
                bool moved = false;
                for (std::size_t k = 0; k < m_feeds.size(); ++k) {
                    Feed &feed = *m_feeds[k];
                    if (feed.inEngine || feed.result)
                        continue;
                    md5mb::Context *back = advance(feed);
                    moved = moved || feed.inEngine || feed.result;
                    handle(back);
                }
                retire();
                if (moved)
                    continue;
                if (m_engine->lanesInUse() > 0) {
                    // Nothing more to give now: the lanes there are are hashed while the disk works.
                    results.handOnIfAwaited();
                    handle(m_engine->flush());
                    retire();
                    continue;
                }
                if (m_ring && m_ring->inFlight() > 0) {
                    results.flush();
                    collect(true);
                    continue;
                }
                if (m_feeds.empty())
                    break;
                // Files open and nothing for them to wait on would be a reader's fault: said, rather
                // than spun on.
                for (auto &feed : m_feeds)
                    if (!feed->result)
                        fail(*feed, -EIO);
                retire();
            }
        } catch (const std::bad_alloc &) {
            // Every file open here ends with that failure, once the ring no longer writes into them.
            if (m_ring)
                m_ring->drain();
            m_engine->abandonAll();
            for (auto &feed : m_feeds)
                if (!feed->result)
                    feed->result = failed(outOfMemory());
        }
        return claimed;
    }

    std::unique_ptr<md5mb::Engine> m_engine;
    ReadAheadBuffers m_buffers; // outlives the ring, which may still be reading into them
    std::unique_ptr<platform::ReadRing> m_ring;
    std::size_t m_openCap; // files this worker may hold open at once
    RingDepth m_depth;
    std::vector<std::unique_ptr<Feed>> m_feeds; // in the order they were claimed
    std::vector<std::unique_ptr<Feed>> m_spareFeeds;
    std::vector<platform::ReadRing::Completion> m_completions;
    std::size_t m_bytesHeld = 0; // in reads ahead, until the engine has consumed them
    ResultGroup<FileResult> *m_results = nullptr; // runEngine's
};

DigestBatch::DigestBatch(
    std::vector<ReadJob> jobs, ReadSettings settings, std::size_t reservedFiles, Start start)
    : m_jobs(std::move(jobs))
    , m_settings(std::move(settings))
    , m_openFiles(lookAheadFor(m_jobs.size(), m_settings.threads, reservedFiles, m_settings.spares.get()))
    , m_window(m_jobs.size(),
          std::any_of(m_jobs.begin(), m_jobs.end(), [](const ReadJob &j) { return j.keepOpen && !j.skip; })
              ? m_openFiles
              : std::max(m_openFiles, MaxResultsAhead))
{
    if (start == Start::Now)
        startReaders();
}

void DigestBatch::startReaders()
{
    if (m_started)
        return;
    m_started = true;
    const auto wanted = std::count_if(m_jobs.begin(), m_jobs.end(), [](const ReadJob &j) { return !j.skip; });
    // A lone file has no lanes to share: it is one chain, its reads overlapped with its hashing.
    const bool lone = wanted == 1;
    // The engine digests MD5 only: a batch with other digests is read one chain per file.
    const bool allMd5 = std::all_of(m_jobs.begin(), m_jobs.end(),
        [](const ReadJob &j) { return j.skip || !j.algorithm || j.algorithm->isMd5(); });
    const auto makeWorker = [&]() -> std::unique_ptr<Worker> {
        if (m_settings.reader == Reader::Engine && !lone && allMd5) {
            try {
                const md5mb::Kernel kernel = md5mb::bestKernel(m_settings.switches.kernelCeiling);
                ReaderSpares *spares = m_settings.spares.get();
                auto engine = spares ? spares->engine(kernel) : nullptr;
                if (!engine)
                    engine = std::make_unique<md5mb::Engine>(kernel, EngineChunk);
                return std::make_unique<EngineWorker>(*this, std::move(engine),
                    spares ? spares->ring() : nullptr,
                    m_openFiles / std::size_t(std::max(m_settings.threads, 1)));
            } catch (const std::bad_alloc &) {
                // No buffers for lanes: files go one at a time.
            }
        }
        const bool overlapped = lone && !m_settings.createHashedData;
        return std::make_unique<ChainWorker>(
            *this, overlapped ? digest::Reading::Overlapped : digest::Reading::OneThread);
    };
    if (wanted == 0 && !m_jobs.empty()) {
        // Nothing to read: take() hands out the empty results itself.
        m_workers.push_back(std::make_unique<ChainWorker>(*this, digest::Reading::OneThread));
        return;
    }
    if (lone) {
        const auto job = std::find_if(m_jobs.begin(), m_jobs.end(), [](const ReadJob &j) { return !j.skip; });
        const platform::FileIdentity &seen = job->lookedAt;
        if (seen.kind == platform::FileKind::Regular && seen.size >= 0 && seen.size <= digest::ChunkSize) {
            // Read at once when taken: a thread would cost more than the file.
            m_workers.push_back(makeWorker());
            return;
        }
    }
    const int count = int(std::min<std::ptrdiff_t>(std::max(m_settings.threads, 1), wanted));
    for (int t = 0; t < count; ++t) {
        m_workers.push_back(makeWorker());
        try {
            m_threads.emplace_back([this, worker = m_workers.back().get()] {
                worker->runAll();
                worker->release();
                m_readersDone.fetch_add(1, std::memory_order_release);
            });
        } catch (const std::system_error &) {
            break; // go on with the threads there are, or with none
        }
    }
    // Without a thread, the last worker made does the work from take().
    if (m_threads.size() < m_workers.size())
        m_workers.resize(m_threads.size() + 1);
}

DigestBatch::~DigestBatch()
{
    cancel();
    for (auto &thread : m_threads)
        thread.join();
}

void DigestBatch::cancel()
{
    m_cancel.store(true, std::memory_order_relaxed);
    m_window.stop();
}

bool DigestBatch::readersDone() const
{
    return m_started && m_readersDone.load(std::memory_order_acquire) == int(m_threads.size());
}

FileResult DigestBatch::take(
    std::size_t i, const std::function<void()> &tick, std::chrono::milliseconds interval)
{
    startReaders();
    if (m_threads.empty() && !m_workers.empty())
        m_workers.back()->runUntilReady(i);
    auto result = m_window.take(i, tick, interval);
    if (!result)
        return failed(digest::cancelled());
    result->algorithm = m_jobs[i].algorithm ? m_jobs[i].algorithm : &digest::md5();
    return std::move(*result);
}

platform::Status renameWhatWasRead(
    const platform::OpenedFile &file, const QString &path, const QString &newPath)
{
    if (const auto changed = file.checkUnchanged(path))
        return changed;
    if (file.below())
        return platform::renameNoReplace(path, newPath, &file.below(), &file.identityAtOpen());
    return platform::renameNoReplace(path, newPath);
}

platform::Status renameIfUnchanged(const QString &path, const platform::FileIdentity &atRead,
    const QString &newPath, const platform::Below *below)
{
    // A walked file is reached down from its walk's root only: its path is never looked up again.
    const bool beneath = below && *below;
    if (!beneath) {
        const auto now = platform::identityOf(path, platform::Links::DoNotFollow);
        if (!now)
            return now.failure();
        if (now->kind == platform::FileKind::Missing)
            return platform::failureFromErrno(ENOENT);
        if (!now->sameState(atRead))
            return platform::changedAfterReading();
    }
    auto opened = platform::OpenedFile::open(
        path, platform::OpenedFile::Access::Read, &atRead, beneath ? below : nullptr);
    if (!opened)
        return opened.failure();
    platform::OpenedFile &file = *opened.value();
    if (auto refused = file.takeReadLease())
        return refused;
    // Looked at again under the lease: a write that ended just before it shows in the times.
    const auto leased = file.identityNow();
    if (!leased)
        return leased.failure();
    if (!leased->sameState(atRead))
        return platform::changedAfterReading();
    return renameWhatWasRead(file, path, newPath);
}

} // namespace batch
