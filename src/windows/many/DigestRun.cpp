/*
 * Runs a list of digest jobs on a thread of its own and hands the results to the caller in
 * batches. The owner and the worker share one Shared object through a shared_ptr, so a run
 * detached by its destructor keeps its jobs, flags and mutex until the thread ends. The owner sets
 * stop and polls take() and bytesRead(); the worker feeds jobs to the batch service, appends each
 * result to pending under the mutex, and sets ended last.
 */
#include "many/DigestRun.h"

#include "batch/BatchService.h"

#include <chrono>

namespace many {

DigestRun::DigestRun(std::vector<DigestJob> jobs, int threads, batch::ReadSwitches switches)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->jobs = std::move(jobs);
    m_shared->threads = threads;
    m_shared->switches = switches;
}

DigestRun::~DigestRun()
{
    stop();
    if (m_thread.joinable())
        m_thread.detach();
}

void DigestRun::start()
{
    // The lambda holds its own copy of the shared pointer, so Shared outlives this object if the
    // thread is still running.
    m_thread = std::thread([shared = m_shared] { shared->work(); });
}

void DigestRun::stop()
{
    m_shared->stop.store(true, std::memory_order_relaxed);
}

DigestRun::Update DigestRun::take()
{
    Update update;
    const std::lock_guard lock(m_shared->mutex);
    // Swapping empties pending while the lock is held, so each result is handed out by exactly one
    // take().
    std::swap(update, m_shared->pending);
    return update;
}

void DigestRun::Shared::work()
{
    std::size_t next = 0;
    batch::BatchService<DigestJob>::Settings settings;
    settings.read = { batch::Reader::Engine, threads, {}, {}, switches };
    settings.batchSize = 1024;
    settings.algorithmOf = [](const DigestJob &job) { return std::pair { job.algorithm, 0 }; };
    batch::BatchService<DigestJob> service(
        settings,
        [&]() -> std::optional<DigestJob> {
            // Once stop is set no new job is handed out; the tick then cancels those already under
            // way.
            if (next >= jobs.size() || stop.load(std::memory_order_relaxed))
                return std::nullopt;
            return jobs[next++];
        },
        [](const DigestJob &job) { return std::optional<QString>(job.path); });
    bool cancelled = false;
    const auto tick = [&] {
        bytesRead.store(service.bytesRead(), std::memory_order_relaxed);
        // cancel() is called at most once, on the first tick that sees stop set.
        if (!cancelled && stop.load(std::memory_order_relaxed)) {
            cancelled = true;
            service.cancel();
        }
    };
    while (auto done = service.next(tick, std::chrono::milliseconds(40))) {
        tick();
        DigestDone result { done->plan.row, done->plan.algorithm, done->result.digest, done->result.identity,
            done->result.failure };
        {
            const std::lock_guard lock(mutex);
            pending.done.push_back(std::move(result));
        }
        // After a cancel the loop ends at the next result instead of waiting for every read still
        // in flight.
        if (cancelled)
            break;
    }
    bytesRead.store(service.bytesRead(), std::memory_order_relaxed);
    const std::lock_guard lock(mutex);
    // ended is set after the last result and the final byte count, so a take() that sees it has
    // everything the run will give.
    pending.ended = true;
}

} // namespace many
