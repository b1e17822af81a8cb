#pragma once

#include "cli/FileWork.h"

#include "platform/HashedData.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

// What to read: a path, and whether the file must stay open for a rename after its digest.
struct DigestJob
{
    QString path; // empty: nothing to read
    bool keepOpen = false;
};

// Digests files on up to `jobs` threads and hands the results back in the files' order: whatever
// finishes first, result i is given only when asked for. The threads run at most a bounded number of
// files ahead of the one asked for, so open files and memory do not grow with the number of files.
// When no thread can be started the work is done on the asking thread.
class ParallelDigests
{
public:
    ParallelDigests(std::vector<DigestJob> jobs, int threads, platform::HashedDataFactory createHashedData);
    ~ParallelDigests();
    ParallelDigests(const ParallelDigests &) = delete;
    ParallelDigests &operator=(const ParallelDigests &) = delete;

    // Waits for file i, calling `tick` about every `interval` while it waits. Ask in order.
    [[nodiscard]] DigestResult take(
        std::size_t i, const std::function<void()> &tick, std::chrono::milliseconds interval);

    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    [[nodiscard]] int threadCount() const { return int(m_threads.size()); }

    // How far ahead of the file asked for the threads may go.
    static constexpr std::size_t LookAhead = 128;

private:
    void work();
    [[nodiscard]] DigestResult digest(const DigestJob &job);

    std::vector<DigestJob> m_jobs;
    platform::HashedDataFactory m_createHashedData;
    std::vector<DigestResult> m_results;
    std::vector<char> m_ready;
    std::size_t m_next = 0; // guarded by m_mutex
    std::size_t m_asked = 0; // guarded by m_mutex
    bool m_stop = false; // guarded by m_mutex
    std::atomic<qint64> m_bytesRead { 0 };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::condition_variable m_room;
    std::vector<std::thread> m_threads;
};

} // namespace cli
