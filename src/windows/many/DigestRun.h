#pragma once

#include "batch/DigestBatch.h"
#include "digest/Algorithm.h"
#include "platform/Failure.h"
#include "platform/FileIdentity.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace many {

// A file of the table to digest again with another algorithm than the one it was read with.
struct DigestJob
{
    qsizetype row = 0;
    QString path;
    const digest::Algorithm *algorithm = nullptr;
};

struct DigestDone
{
    qsizetype row = 0;
    const digest::Algorithm *algorithm = nullptr;
    QString digest; // upper case
    platform::FileIdentity identity;
    std::optional<platform::Failure> failure;
};

// Reads files of the table again for digests of other algorithms (to compare a pasted digest, to save
// a list in another algorithm), on a thread of its own through the core's batch service. Renames
// nothing; each result comes with the file's state when it was read.
class DigestRun
{
public:
    DigestRun(std::vector<DigestJob> jobs, int threads, batch::ReadSwitches switches = {});
    // Stops the reads and leaves the thread to end on its own.
    ~DigestRun();
    DigestRun(const DigestRun &) = delete;
    DigestRun &operator=(const DigestRun &) = delete;

    void start();
    void stop();

    struct Update
    {
        std::vector<DigestDone> done;
        bool ended = false;
    };
    [[nodiscard]] Update take();

    [[nodiscard]] qint64 bytesRead() const { return m_shared->bytesRead.load(std::memory_order_relaxed); }
    [[nodiscard]] qsizetype jobs() const { return qsizetype(m_shared->jobs.size()); }

private:
    struct Shared
    {
        std::vector<DigestJob> jobs;
        int threads = 1;
        batch::ReadSwitches switches;
        std::atomic<bool> stop { false };
        std::atomic<qint64> bytesRead { 0 };
        std::mutex mutex;
        Update pending; // guarded by mutex

        void work();
    };

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace many
