#pragma once

#include "cli/FileWork.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

// Digest of a regular file, adding each chunk's size to `bytesRead` as it goes, for the progress
// line. Safe to call from several threads on separate files.
[[nodiscard]] DigestResult digestCounting(const QString &path, std::atomic<qint64> &bytesRead);

// Digests files on `jobs` threads and hands the results back in the files' order: whatever finishes
// first, result i is given only when asked for. Entries with an empty path are skipped.
class ParallelDigests
{
public:
    ParallelDigests(std::vector<QString> paths, int jobs);
    ~ParallelDigests();
    ParallelDigests(const ParallelDigests &) = delete;
    ParallelDigests &operator=(const ParallelDigests &) = delete;

    // Waits for file i, calling `tick` about every `interval` while it waits.
    [[nodiscard]] DigestResult take(
        std::size_t i, const std::function<void()> &tick, std::chrono::milliseconds interval);

    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

private:
    void work();

    std::vector<QString> m_paths;
    std::vector<DigestResult> m_results;
    std::vector<char> m_ready;
    std::atomic<std::size_t> m_next { 0 };
    std::atomic<qint64> m_bytesRead { 0 };
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
};

} // namespace cli
