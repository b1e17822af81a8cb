#include "cli/ParallelDigests.h"

#include "digest/FileSource.h"
#include "digest/multibuffer/Engine.h"
#include "platform/VbError.h"

#include <algorithm>
#include <map>
#include <new>
#include <system_error>

namespace cli {

namespace {

platform::Failure outOfMemory()
{
    return { platform::OutOfMemory, platform::errorDescription(platform::OutOfMemory) };
}

// An engine for this thread, or none when its buffers cannot be had: then files go one at a time.
std::unique_ptr<md5mb::Engine> newEngine()
{
    try {
        return std::make_unique<md5mb::Engine>(md5mb::bestKernel(), ParallelDigests::EngineChunk);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Files held open at once: those ahead, the one being finished, and a few for each thread's own use,
// within what the process may still open.
std::size_t lookAheadFor(int threads)
{
    constexpr qint64 Spare = 8;
    const qint64 room = platform::openFilesAvailable() - Spare - 2 * qint64(std::max(threads, 1));
    return std::size_t(std::clamp<qint64>(room, 1, qint64(ParallelDigests::MaxLookAhead)));
}

} // namespace

ParallelDigests::ParallelDigests(
    std::vector<DigestJob> jobs, int threads, platform::HashedDataFactory createHashedData)
    : m_jobs(std::move(jobs))
    , m_lookAhead(lookAheadFor(threads))
    , m_createHashedData(std::move(createHashedData))
    , m_results(std::min(m_jobs.size(), m_lookAhead))
    , m_ready(m_results.size(), 0)
{
    const auto wanted
        = std::count_if(m_jobs.begin(), m_jobs.end(), [](const DigestJob &j) { return !j.skip; });
    m_useEngine = !m_createHashedData && wanted > 1;
    // A lone file: its reads overlap its hashing on a second thread.
    m_reading = !m_createHashedData && wanted == 1 ? digest::Reading::Overlapped : digest::Reading::OneThread;
    if (!m_createHashedData)
        m_createHashedData = platform::realHashedDataFactory();
    const int count = int(std::min<std::ptrdiff_t>(std::max(threads, 1), wanted));
    m_threads.reserve(std::size_t(std::max(count, 0)));
    for (int t = 0; t < count; ++t) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break; // go on with the threads there are, or with none
        }
    }
    if (m_threads.empty() && m_useEngine)
        m_ownEngine = newEngine();
}

ParallelDigests::~ParallelDigests()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cancel.store(true, std::memory_order_relaxed);
    m_room.notify_all();
    for (auto &thread : m_threads)
        thread.join();
}

DigestResult ParallelDigests::digest(const DigestJob &job)
{
    DigestResult result;
    if (job.skip)
        return result;
    try {
        auto digested
            = digest::digestFile(job.path, m_createHashedData, { &m_bytesRead, &m_cancel }, m_reading);
        if (!digested) {
            result.failure = digested.failure();
        } else {
            result.digest = digested->digest;
            if (job.keepOpen)
                result.file = std::move(digested->file);
        }
    } catch (const std::bad_alloc &) {
        result.failure = outOfMemory();
    }
    return result;
}

void ParallelDigests::publish(std::size_t i, DigestResult result)
{
    bool awaited = false;
    {
        const std::lock_guard lock(m_mutex);
        m_results[i % m_lookAhead] = std::move(result);
        m_ready[i % m_lookAhead] = 1;
        awaited = i == m_awaited;
    }
    // Only the result waited for wakes the asking thread; the others it finds ready.
    if (awaited)
        m_done.notify_all();
}

bool ParallelDigests::roomFor(std::size_t files) const
{
    return m_next + files <= m_asked + m_lookAhead;
}

void ParallelDigests::runEngine(md5mb::Engine &engine)
{
    // What each source leaves behind, by job; nodes stay put while others come and go.
    std::map<std::uint64_t, digest::ReadOutcome> reading;
    const digest::ReadWatch watch { &m_bytesRead, &m_cancel };

    // Never waits: a full look-ahead ends this batch once the files in its lanes are done, since one of
    // them may be the file the asking thread waits for.
    const auto next = [&]() -> std::optional<md5mb::Job> {
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard lock(m_mutex);
                if (m_stop || m_next >= m_jobs.size() || !roomFor(1))
                    return std::nullopt;
                i = m_next++;
            }
            const DigestJob &job = m_jobs[i];
            if (job.skip) {
                publish(i, {});
                continue;
            }
            DigestResult failed;
            try {
                auto opened = platform::OpenedFile::open(job.path, platform::OpenedFile::Access::Read);
                if (opened) {
                    digest::ReadOutcome &outcome = reading[i];
                    return md5mb::Job { i,
                        std::make_unique<digest::FileSource>(std::move(opened.value()), outcome, watch) };
                }
                failed.failure = opened.failure();
            } catch (const std::bad_alloc &) {
                reading.erase(i);
                failed.failure = outOfMemory();
            }
            publish(i, std::move(failed));
        }
    };
    const auto finished = [&](std::uint64_t id, const md5mb::Result &result) {
        auto node = reading.extract(id);
        DigestResult done;
        try {
            const auto digested = digest::engineDigest(result, node.mapped());
            if (!digested) {
                done.failure = digested.failure();
            } else {
                done.digest = digested.value();
                if (m_jobs[id].keepOpen)
                    done.file = std::move(node.mapped().file);
            }
        } catch (const std::bad_alloc &) {
            done = {};
            done.failure = outOfMemory();
        }
        publish(std::size_t(id), std::move(done));
    };
    try {
        engine.run(next, finished);
    } catch (const std::bad_alloc &) {
        // The engine has closed the files it held; their results must still be given.
        for (const auto &[id, outcome] : reading) {
            DigestResult failed;
            failed.failure = outOfMemory();
            publish(std::size_t(id), std::move(failed));
        }
    }
}

void ParallelDigests::work()
{
    const std::unique_ptr<md5mb::Engine> engine = m_useEngine ? newEngine() : nullptr;
    // An engine starts again only once it can fill its lanes, not for every file taken.
    const std::size_t batch = engine ? std::min(std::size_t(engine->lanes()), m_lookAhead) : 1;
    for (;;) {
        std::size_t i = 0;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] { return m_stop || m_next >= m_jobs.size() || roomFor(batch); });
            if (m_stop || m_next >= m_jobs.size())
                return;
            if (!engine)
                i = m_next++;
        }
        if (engine) {
            runEngine(*engine);
            continue;
        }
        publish(i, digest(m_jobs[i]));
    }
}

DigestResult ParallelDigests::take(
    std::size_t i, const std::function<void()> &tick, std::chrono::milliseconds interval)
{
    if (m_threads.empty()) {
        if (!m_ownEngine)
            return digest(m_jobs[i]);
        // The engine on this thread: this file and the look-ahead after it, then their results one by one.
        while (!m_ready[i % m_lookAhead]) {
            {
                const std::lock_guard lock(m_mutex);
                m_asked = i;
            }
            runEngine(*m_ownEngine);
        }
        m_ready[i % m_lookAhead] = 0;
        return std::move(m_results[i % m_lookAhead]);
    }
    std::unique_lock lock(m_mutex);
    m_asked = i;
    m_room.notify_all();
    m_awaited = i;
    while (!m_ready[i % m_lookAhead]) {
        if (!m_done.wait_for(lock, interval, [&] { return m_ready[i % m_lookAhead] != 0; })) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    m_awaited = NotAwaited;
    m_ready[i % m_lookAhead] = 0;
    return std::move(m_results[i % m_lookAhead]);
}

} // namespace cli
