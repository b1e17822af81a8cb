#include "cli/ParallelDigests.h"

#include "digest/HashStream.h"
#include "platform/HashedData.h"

#include <algorithm>
#include <new>

namespace cli {

DigestResult digestCounting(const QString &path, std::atomic<qint64> &bytesRead)
{
    DigestResult result;
    try {
        result.digest = digest::digestOfFile(path, platform::realHashedDataFactory(), &bytesRead);
    } catch (const platform::VbError &error) {
        result.error = error;
    } catch (const std::bad_alloc &) {
        result.error = platform::VbError(platform::OutOfMemory);
    }
    return result;
}

ParallelDigests::ParallelDigests(std::vector<QString> paths, int jobs)
    : m_paths(std::move(paths))
    , m_results(m_paths.size())
    , m_ready(m_paths.size(), 0)
{
    const auto wanted
        = std::count_if(m_paths.begin(), m_paths.end(), [](const QString &p) { return !p.isEmpty(); });
    const int threads = int(std::min<std::ptrdiff_t>(std::max(jobs, 1), std::max<std::ptrdiff_t>(wanted, 1)));
    m_threads.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t)
        m_threads.emplace_back([this] { work(); });
}

ParallelDigests::~ParallelDigests()
{
    m_stop = true;
    for (auto &thread : m_threads)
        thread.join();
}

void ParallelDigests::work()
{
    for (;;) {
        const std::size_t i = m_next.fetch_add(1);
        if (i >= m_paths.size() || m_stop)
            return;
        DigestResult result;
        if (!m_paths[i].isEmpty())
            result = digestCounting(m_paths[i], m_bytesRead);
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
    std::unique_lock lock(m_mutex);
    while (!m_ready[i]) {
        if (!m_done.wait_for(lock, interval, [&] { return m_ready[i] != 0; })) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    return std::move(m_results[i]);
}

} // namespace cli
