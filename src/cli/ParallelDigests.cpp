#include "cli/ParallelDigests.h"

#include "digest/HashStream.h"
#include "platform/FileServices.h"
#include "platform/HashedData.h"

#include <QIODevice>

#include <algorithm>
#include <new>

namespace cli {

namespace {

// Passes reads straight through to the file (no buffer of its own) and counts them.
class CountingDevice : public QIODevice
{
public:
    CountingDevice(QIODevice &source, std::atomic<qint64> &counter)
        : m_source(source)
        , m_counter(counter)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 got = m_source.read(data, maxSize);
        if (got < 0)
            setErrorString(m_source.errorString());
        else
            m_counter.fetch_add(got, std::memory_order_relaxed);
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_source;
    std::atomic<qint64> &m_counter;
};

} // namespace

DigestResult digestCounting(const QString &path, std::atomic<qint64> &bytesRead)
{
    DigestResult result;
    try {
        const auto hashed = platform::realHashedDataFactory()();
        hashed->setAlgorithm(platform::HashedData::CAPICOM_HASH_ALGORITHM_MD5);
        const auto file = platform::openRegularFile(path, platform::OpenAccess::Read);
        CountingDevice counted(*file, bytesRead);
        digest::hashStream(counted, *hashed);
        result.digest = hashed->Value();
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
