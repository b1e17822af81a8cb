#pragma once

#include "batch/OrderedWindow.h"
#include "digest/Algorithm.h"
#include "digest/multibuffer/Engine.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "platform/HashedData.h"
#include "platform/OpenedFile.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace batch {

// What to read: a path, and whether the file must stay open for a rename after its digest.
struct ReadJob
{
    QString path;
    bool keepOpen = false;
    bool skip = false; // nothing to read: settled from the name alone
    // The file as a walk just saw it (kind Missing: not looked at): a regular file is then opened
    // without looking again, and a small lone one is read without a thread of its own.
    platform::FileIdentity lookedAt;
    platform::Below below {}; // found by a walk: opened down from its root
    // A read lease is taken before the read: the file's name may change after it.
    bool lease = false;
    // The digest to take: nothing is MD5. Files of other algorithms are read one chain each.
    const digest::Algorithm *algorithm = nullptr;
    int digestBytes = 0; // of `algorithm`'s digest; 0: its full length
};

// A file's digest, or why it could not be had.
struct FileResult
{
    QString digest; // upper-case hexadecimal digits: 32 for MD5
    const digest::Algorithm *algorithm = nullptr; // the job's, once taken
    platform::FileIdentity identity; // the file's state when it was read
    std::unique_ptr<platform::OpenedFile> file; // still open, when the job asked for it
    std::optional<platform::Failure> failure;
};

// How files are read: many at a time through the multi-buffer engine (each thread feeds one engine's
// lanes), or one MD5 chain per file through the hashing component (each thread reads one file at a
// time; a lone file has its reads overlapped with its hashing on a second thread).
enum class Reader { Engine, Chains };

// What readers leave for the next batch's: an engine's buffers and a ring are costly to map, fault in
// and set up for every batch of a long run. Shared by the batches of one run, gone with the last.
class ReaderSpares;

// What a program was asked for, through its environment, about how files are read: the core reads
// no environment of its own. Tests and measurements use them to compare the ways.
struct ReadSwitches
{
    md5mb::Kernel kernelCeiling = md5mb::Kernel::Avx512; // the fastest kernel that may be used
    bool ring = true; // files read ahead through an io_uring ring where the system allows one
};

// The switches that these texts ask for: a kernel's name (scalar, avx2, avx512) lowers the ceiling,
// "0" turns the ring off; anything else, or nothing, leaves the default.
[[nodiscard]] ReadSwitches readSwitches(const char *kernel, const char *ring);

struct ReadSettings
{
    Reader reader = Reader::Engine;
    int threads = 1;
    // The hashing component for chains; empty: the real one.
    platform::HashedDataFactory createHashedData;
    std::shared_ptr<ReaderSpares> spares; // empty: each batch makes its own
    ReadSwitches switches {};
};

[[nodiscard]] std::shared_ptr<ReaderSpares> makeReaderSpares();

// Digests a batch of files on up to `threads` threads and hands the results back in the files'
// order. The threads run at most a bounded number of files ahead of the one taken, so open files and
// memory do not grow with the batch. When no thread can be started the work is done by take().
class DigestBatch
{
public:
    // When the readers start: at once, or when asked (or at the first take), so that a batch can be
    // made ready while the one before it still reads, without more threads reading at once.
    enum class Start { Now, Later };
    // `reservedFiles`: files that other work under way may still open, left out of the look-ahead.
    DigestBatch(std::vector<ReadJob> jobs, ReadSettings settings, std::size_t reservedFiles = 0,
        Start start = Start::Now);
    ~DigestBatch();
    DigestBatch(const DigestBatch &) = delete;
    DigestBatch &operator=(const DigestBatch &) = delete;

    // Waits for file i, calling `tick` about every `interval` while it waits. Take in order.
    [[nodiscard]] FileResult take(std::size_t i, const std::function<void()> &tick = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(200));

    void startReaders();
    // Whether the readers have started and every one of them is done: every file is claimed.
    [[nodiscard]] bool readersDone() const;

    // Ends the reads under way (their results say so) and starts no other.
    void cancel();

    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    [[nodiscard]] Reader reader() const { return m_settings.reader; }
    // How many files this batch may hold open at once.
    [[nodiscard]] std::size_t openFiles() const { return m_openFiles; }
    // Files of at most one chunk read whole through a ring (none when the system refuses rings).
    [[nodiscard]] qint64 filesReadAhead() const { return m_readAhead.load(std::memory_order_relaxed); }

    // How far ahead of the file taken the threads may go, at most, when each file ahead may be held
    // open until its rename; fewer when the process may not open that many files.
    static constexpr std::size_t MaxLookAhead = 128;
    // How far when files are closed once read: only results wait, so the readers go on while the
    // taker is busy elsewhere (walking the next batch, say), with no more files open.
    static constexpr std::size_t MaxResultsAhead = 1024;
    // What is read of a file at a time for the engine, through a ring or a plain call.
    static constexpr std::size_t EngineChunk = std::size_t(256) << 10;

private:
    class Worker;
    class ChainWorker;
    class EngineWorker;

    std::vector<ReadJob> m_jobs;
    ReadSettings m_settings;
    std::size_t m_openFiles; // open at once, at most, by all this batch's readers
    OrderedWindow<FileResult> m_window;
    std::atomic<bool> m_cancel { false };
    std::atomic<qint64> m_bytesRead { 0 };
    std::atomic<qint64> m_readAhead { 0 };
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
    bool m_started = false;
    std::atomic<int> m_readersDone { 0 };
};

// Renames what was read, once sure that `path` still names that very file, unchanged since it was
// opened, and that no one opened it for writing meanwhile when it was read under a lease. Never
// replaces: a taken name fails with 58.
[[nodiscard]] platform::Status renameWhatWasRead(
    const platform::OpenedFile &file, const QString &path, const QString &newPath);

// The same check for a file read earlier and closed since: `path` must still name a regular file in
// the state `atRead` recorded (same file, size and times), and no one may have it open for writing: the
// file is opened again under a read lease for the rename, and closed after it. A file found by a walk
// (`below`) is looked at and renamed down from the walk's root.
[[nodiscard]] platform::Status renameIfUnchanged(const QString &path, const platform::FileIdentity &atRead,
    const QString &newPath, const platform::Below *below = nullptr);

} // namespace batch
