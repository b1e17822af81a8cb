#include "cli/ParallelDigests.h"

#include "platform/VbError.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace cli {

ParallelDigests::ParallelDigests(
    std::vector<DigestJob> jobs, int threads, platform::HashedDataFactory createHashedData)
    : m_jobs(std::move(jobs))
    , m_createHashedData(std::move(createHashedData))
    , m_results(m_jobs.size())
    , m_ready(m_jobs.size(), 0)
{
    const auto wanted = std::count_if(m_jobs.begin(), m_jobs.end(), [](const DigestJob &j) { return !j.path.isEmpty(); });
    const int count = int(std::min<std::ptrdiff_t>(std::max(threads, 1), wanted));
    m_threads.reserve(std::size_t(std::max(count, 0)));
    for (int t = 0; t < count; ++t) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break; // go on with the threads there are, or with none
        }
    }
}

ParallelDigests::~ParallelDigests()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_room.notify_all();
    for (auto &thread : m_threads)
        thread.join();
}

DigestResult ParallelDigests::digest(const DigestJob &job)
{
    DigestResult result;
    if (job.path.isEmpty())
        return result;
    try {
        auto digested = digest::digestFile(job.path, m_createHashedData, { &m_bytesRead, nullptr });
        if (!digested) {
            result.failure = digested.failure();
        } else {
            result.digest = digested->digest;
            if (job.keepOpen)
                result.file = std::move(digested->file);
        }
    } catch (const std::bad_alloc &) {
        result.failure = platform::Failure { platform::OutOfMemory, platform::errorDescription(platform::OutOfMemory) };
    }
    return result;
}

void ParallelDigests::work()
{
    for (;;) {
        std::size_t i = 0;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] { return m_stop || m_next >= m_jobs.size() || m_next < m_asked + LookAhead; });
            if (m_stop || m_next >= m_jobs.size())
                return;
            i = m_next++;
        }
        DigestResult result = digest(m_jobs[i]);
        {
            const std::lock_guard lock(m_mutex);
            m_results[i] = std::move(result);
            m_ready[i] = 1;
        }
        m_done.notify_all();
    }
}

DigestResult ParallelDigests::take(
    std::size_t i, const std::function<void()> &tick, std::chrono::milliseconds interval)
{
    if (m_threads.empty())
        return digest(m_jobs[i]);
    std::unique_lock lock(m_mutex);
    m_asked = i;
    m_room.notify_all();
    while (!m_ready[i]) {
        if (!m_done.wait_for(lock, interval, [&] { return m_ready[i] != 0; })) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    m_ready[i] = 0;
    return std::move(m_results[i]);
}

} // namespace cli
