#pragma once

#include "batch/DigestBatch.h"
#include "platform/Failure.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Reads many files for the many-files window on a thread of its own, through the core's batch service,
// and keeps what it learns for the window to take in batches: the files as they are walked (or as a
// list names them), then each file's digest in order. It renames nothing.
namespace many {

// A file as walked or listed, before its content is read.
struct FoundFile
{
    QString path; // byte-exact
    QString shownName; // relative to the folder the files share, or as the list writes it
    qint64 size = -1;
    bool isLink = false;
    QString expected; // from a list: the digest the list gives, upper case
    const digest::Algorithm *algorithm = nullptr; // from a list: the line's; nothing is MD5
    int digestBytes = 0;
    bool byLength = false; // only the digest's length told the algorithm
    QString problem; // non-empty: it will not be read, and why
    platform::Below below; // found by a walk: read and renamed down from the walk's root
};

// A file's content once read.
struct ReadFile
{
    qsizetype row = 0;
    QString digest;
    platform::FileIdentity identity;
    std::optional<platform::Failure> failure;
};

// A list that could not be used whole.
struct ListProblem
{
    QString list;
    QString text;
};

class ReadRun
{
public:
    enum class Source { Files, Lists };
    // Files and folders (walked, links to folders met inside not followed), or md5sum lists. Names are
    // shown relative to `sharedFolder` when they are below it.
    ReadRun(Source source, QStringList given, QString sharedFolder, int threads,
        batch::ReadSwitches switches = {});
    // Stops the thread and leaves it to end on its own: it may be waiting on a list that never comes,
    // and the window must not wait with it.
    ~ReadRun();
    ReadRun(const ReadRun &) = delete;
    ReadRun &operator=(const ReadRun &) = delete;

    void start();
    // Ends the reads under way soon; what was not read yet comes back as cancelled.
    void stop();

    struct Update
    {
        std::vector<FoundFile> found;
        std::vector<ReadFile> read;
        std::vector<ListProblem> listProblems;
        bool ended = false; // nothing more will come
    };
    // What came since the last call.
    [[nodiscard]] Update take();

    [[nodiscard]] qint64 bytesRead() const { return m_shared->bytesRead.load(std::memory_order_relaxed); }
    [[nodiscard]] qint64 bytesFound() const { return m_shared->bytesFound.load(std::memory_order_relaxed); }
    // Whether every file to read is known (the walk or the lists are over).
    [[nodiscard]] bool allFound() const { return m_shared->allFound.load(std::memory_order_relaxed); }
    [[nodiscard]] bool stopped() const { return m_shared->stop.load(std::memory_order_relaxed); }
    // Names beginning with "." that walked folders held and the walk left out, so far.
    [[nodiscard]] qsizetype hiddenLeftOut() const
    {
        return m_shared->hiddenLeftOut.load(std::memory_order_relaxed);
    }

    // Where a file's name is shown from: below `folder`, the rest of its path; else the whole path.
    [[nodiscard]] static QString nameBelow(const QString &folder, const QString &path);

private:
    // Everything the thread touches: it outlives this object when the thread does.
    struct Shared
    {
        Source source;
        QStringList given;
        QString sharedFolder;
        int threads;
        batch::ReadSwitches switches;
        std::atomic<bool> stop { false };
        std::atomic<bool> allFound { false };
        std::atomic<qint64> bytesRead { 0 };
        std::atomic<qint64> bytesFound { 0 };
        std::atomic<qsizetype> hiddenLeftOut { 0 };
        std::mutex mutex;
        Update pending; // guarded by mutex

        void work();
        void found(FoundFile file);
        void finished(ReadFile file);
    };

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace many
