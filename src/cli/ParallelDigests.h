#pragma once

#include "cli/FileWork.h"

#include "platform/HashedData.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace md5mb {
class Engine;
}

namespace cli {

// What to read: a path, and whether the file must stay open for a rename after its digest.
struct DigestJob
{
    QString path;
    bool keepOpen = false;
    bool skip = false; // nothing to read: settled from the name alone
};

// Digests files on up to `jobs` threads and hands the results back in the files' order: whatever
// finishes first, result i is given only when asked for. The threads run at most a bounded number of
// files ahead of the one asked for, so open files and memory do not grow with the number of files.
// When no thread can be started the work is done on the asking thread.
//
// With the real hashing component (an empty factory) and more than one file to read, each thread
// digests its files many at a time through a multi-buffer MD5 engine of its own. A stand-in factory
// (the tests') gets every byte through it, one file at a time, as does a lone file.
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
    [[nodiscard]] bool usesEngine() const { return m_useEngine; }

    // How far ahead of the file asked for the threads may go, at most; fewer when the process may not
    // open that many files, since each file ahead may be held open until its rename.
    static constexpr std::size_t MaxLookAhead = 128;
    // What the engine reads of a file at a time, into each of its lanes.
    static constexpr std::size_t EngineChunk = std::size_t(256) << 10;

private:
    void work();
    // Whether the look-ahead leaves room for that many more files; with m_mutex held.
    [[nodiscard]] bool roomFor(std::size_t files) const;
    // Digests files from the next one on until none is left or the look-ahead is full.
    void runEngine(md5mb::Engine &engine);
    [[nodiscard]] DigestResult digest(const DigestJob &job);
    void publish(std::size_t i, DigestResult result);

    std::vector<DigestJob> m_jobs;
    std::size_t m_lookAhead = MaxLookAhead;
    platform::HashedDataFactory m_createHashedData;
    bool m_useEngine = false;
    digest::Reading m_reading = digest::Reading::OneThread;
    // Results by file number modulo the look-ahead: the files under way never share a slot.
    std::vector<DigestResult> m_results;
    std::vector<char> m_ready;
    std::size_t m_next = 0; // guarded by m_mutex
    std::size_t m_asked = 0; // guarded by m_mutex
    static constexpr std::size_t NotAwaited = std::size_t(-1);
    std::size_t m_awaited = NotAwaited; // the result the asking thread sleeps for; guarded by m_mutex
    bool m_stop = false; // guarded by m_mutex
    std::atomic<bool> m_cancel { false }; // ends the reads under way when the results are no longer wanted
    std::atomic<qint64> m_bytesRead { 0 };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::condition_variable m_room;
    std::unique_ptr<md5mb::Engine> m_ownEngine; // the asking thread's, when no thread could be started
    std::vector<std::thread> m_threads;
};

} // namespace cli
