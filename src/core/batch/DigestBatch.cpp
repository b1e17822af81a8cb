#include "batch/DigestBatch.h"

#include "batch/ReadParts.h"

#include "digest/FileSource.h"
#include "digest/HashStream.h"
#include "digest/multibuffer/Engine.h"
#include "platform/ReadRing.h"
#include "platform/VbError.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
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

// Many files at once through a multi-buffer engine of this worker's own.
//
// How the engine is fed: it reads for all its lanes on this one thread, so a read that waits for the
// disk holds every lane. Small files (most of a folder of photos or documents) are therefore read
// ahead through a ring, dozens at a time, and reach a lane only once their bytes are in memory: a cold
// disk gets many requests at once, and files already in memory cost one system call per group. Larger
// files, and every file when there is no ring, are read by the lane itself in chunks of EngineChunk.
class DigestBatch::EngineWorker final : public Worker
{
    static void forget(std::vector<std::uint64_t> &ids, std::uint64_t id)
    {
        const auto it = std::find(ids.begin(), ids.end(), id);
        if (it != ids.end()) {
            *it = ids.back();
            ids.pop_back();
        }
    }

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
    }

    [[nodiscard]] bool usesRing() const { return m_ring && !m_ring->refused(); }

    // The largest file read ahead whole.
    static constexpr std::size_t PublishGroup = 16;
    static constexpr qint64 ReadAheadMax = qint64(EngineChunk);
    static_assert(ReadAheadBuffers::MaxBytes >= std::size_t(ReadAheadMax));

private:
    // A file opened and, when small, being read ahead.
    struct Opened
    {
        std::size_t index = 0;
        std::unique_ptr<digest::FileSource> source;
        std::unique_ptr<std::byte[]> bytes; // the read ahead's buffer
        std::size_t size = 0;
    };

    // Feeds the engine until the window is full or every file is claimed. Never waits for room: a full
    // window ends this run once the files in its lanes and those read ahead are done, since one of them
    // may be the file the taker waits for. False when nothing was claimed.
    bool runEngine()
    {
        std::vector<std::uint64_t> inFlight; // in the engine's lanes: a few
        bool claimed = false;
        bool claiming = true;
        OrderedWindow<FileResult> &window = m_batch.m_window;
        std::vector<Opened> reading; // while the ring reads them: a few dozen
        std::deque<Opened> ready;
        std::vector<platform::ReadRing::Completion> completions;
        ResultGroup<FileResult> results(window, PublishGroup);
        const auto publish = [&](std::size_t i, FileResult result) { results.add(i, std::move(result)); };
        // The ring may write into the buffers of `reading` until its reads are collected; and what is
        // done must reach the taker before this worker waits or leaves.
        const auto settle = qScopeGuard([&] {
            if (m_ring)
                m_ring->drain();
            results.flush();
        });

        const auto open = [&](std::size_t i) {
            const ReadJob &job = m_batch.m_jobs[i];
            if (job.skip) {
                publish(i, {});
                return;
            }
            try {
                auto opened = platform::OpenedFile::open(
                    job.path, platform::OpenedFile::Access::Read, &job.lookedAt, &job.below);
                if (!opened) {
                    publish(i, failed(opened.failure()));
                    return;
                }
                if (job.lease) {
                    if (auto refused = opened.value()->takeReadLease()) {
                        publish(i, failed(std::move(*refused)));
                        return;
                    }
                }
                const qint64 size = opened.value()->identityAtOpen().size;
                Opened file { i, std::make_unique<digest::FileSource>(std::move(opened.value()), watch()), {},
                    std::size_t(size) };
                if (usesRing() && size > 0 && size <= ReadAheadMax) {
                    file.bytes = m_buffers.take(file.size);
                    const platform::OpenedFile &f = file.source->file();
                    if (m_ring->queueRead(f, file.bytes.get(), file.size, 0, i)) {
                        reading.push_back(std::move(file));
                        return;
                    }
                    m_buffers.give(file.size, std::move(file.bytes));
                }
                ready.push_back(std::move(file));
            } catch (const std::bad_alloc &) {
                publish(i, failed(outOfMemory()));
            }
        };
        const auto collect = [&](bool wait) {
            completions.clear();
            m_ring->collect(completions, wait);
            for (const auto &done : completions) {
                const auto it = std::find_if(
                    reading.begin(), reading.end(), [&](const Opened &f) { return f.index == done.tag; });
                Opened file = std::move(*it);
                *it = std::move(reading.back());
                reading.pop_back();
                // A failed or short read ahead is read again, or on, by the lane: its failure is found
                // and said there.
                if (done.result > 0) {
                    file.source->setPreloaded(std::move(file.bytes), std::size_t(done.result));
                    m_batch.m_readAhead.fetch_add(1, std::memory_order_relaxed);
                }
                ready.push_back(std::move(file));
            }
        };
        const auto next = [&]() -> std::optional<md5mb::Job> {
            for (;;) {
                // Files open here: in the lanes, ready for them, and being read ahead.
                const auto held = [&] { return inFlight.size() + ready.size() + reading.size(); };
                while (claiming) {
                    const std::size_t wanted = filesToClaim({ bool(m_ring), m_ring ? m_ring->inFlight() : 0,
                        m_depth.depth(), ready.size(), std::size_t(m_engine->lanes()), held(), m_openCap });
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
                }
                if (m_ring && m_ring->inFlight() > 0) {
                    collect(false);
                    m_depth.afterCollect(m_ring->inFlight());
                    if (ready.empty() && m_ring->inFlight() > 0) {
                        results.flush();
                        collect(true);
                    }
                }
                if (!ready.empty()) {
                    Opened file = std::move(ready.front());
                    ready.pop_front();
                    // A large file holds its lane a while: a result the taker waits for goes first.
                    if (qint64(file.size) > ReadAheadMax)
                        results.handOnIfAwaited();
                    inFlight.push_back(file.index);
                    return md5mb::Job { file.index, std::move(file.source) };
                }
                // At the open files' limit with nothing to hand on: the lanes finish, and the next
                // run goes on from there.
                if (reading.empty() && (!claiming || held() >= m_openCap))
                    return std::nullopt;
            }
        };
        const auto finished
            = [&](std::uint64_t id, const md5mb::JobResult &result, std::unique_ptr<md5mb::Source> source) {
                  forget(inFlight, id);
                  // Every job this worker starts carries a FileSource.
                  auto *file = static_cast<digest::FileSource *>(source.get());
                  const qint64 size = file->identity().size;
                  if (auto bytes = file->takePreloaded())
                      m_buffers.give(std::size_t(size), std::move(bytes));
                  FileResult done;
                  try {
                      const auto digested = digest::engineDigest(result, file);
                      if (!digested) {
                          done = failed(digested.failure());
                      } else {
                          done.digest = digested.value();
                          done.identity = file->identity();
                          if (m_batch.m_jobs[id].keepOpen)
                              done.file = file->takeFile();
                      }
                  } catch (const std::bad_alloc &) {
                      done = failed(outOfMemory());
                  }
                  publish(std::size_t(id), std::move(done));
                  // A large file's result is worth a lock of its own: the files after it take a while.
                  if (size > ReadAheadMax)
                      results.flush();
              };
        try {
            m_engine->run(next, finished);
        } catch (const std::bad_alloc &) {
            // The engine has closed the files it held; their results must still be given, and those
            // of the files opened for it.
            if (m_ring)
                m_ring->drain();
            for (const std::uint64_t id : inFlight)
                publish(std::size_t(id), failed(outOfMemory()));
            for (const auto &file : ready)
                publish(file.index, failed(outOfMemory()));
            for (const auto &file : reading)
                publish(file.index, failed(outOfMemory()));
            ready.clear();
            reading.clear();
        }
        return claimed;
    }

    std::unique_ptr<md5mb::Engine> m_engine;
    ReadAheadBuffers m_buffers; // outlives the ring, which may still be reading into them
    std::unique_ptr<platform::ReadRing> m_ring;
    std::size_t m_openCap; // files this worker may hold open at once
    RingDepth m_depth;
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
