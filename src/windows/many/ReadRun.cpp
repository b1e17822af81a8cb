/*
 * Runs the reads of a ReadRun on a thread of its own: work pulls files one by one from a walk of
 * the given paths or from the lines of each list in turn, hands each to the core's batch service
 * as a Plan, and records every found file and every finished read in pending. The window empties
 * pending through take, so the two sides share only the Shared block: atomics for the stop and for
 * progress, and the mutex-guarded Update. Nothing runs until start; stop only raises a flag that
 * the service's tick and a list's wait both look at.
 */
#include "many/ReadRun.h"

#include "batch/BatchService.h"
#include "batch/FileWalk.h"
#include "batch/ListParser.h"
#include "platform/SystemErrors.h"
#include "verdict/Verdict.h"

#include <cerrno>
#include <chrono>
#include <memory>

namespace many {

namespace {

// A list that pauses longer than this (a pipe from a slow program) has what came before shown.
constexpr std::chrono::milliseconds ListPause { 100 };

// The window's record of a file the service reads: its row, and whether there is anything to read.
struct Plan
{
    // Numbered from 0 in the order the files are found in this run, the same order found() pushes
    // them, so a ReadFile's row indexes that run's found files.
    qsizetype row = 0;
    QString path;
    // False when the found file already has a problem; the service is then given no path for it
    // and it yields no ReadFile.
    bool read = false;
    platform::Below below;
    const digest::Algorithm *algorithm = nullptr;
    int digestBytes = 0;
};

// The first problem that applies wins: a walk problem, then a refusal to open, then a target that
// is missing, which is described with the ENOENT failure text.
FoundFile fromInput(const batch::Input &input, const QString &sharedFolder)
{
    FoundFile file;
    file.path = input.path;
    file.shownName = ReadRun::nameBelow(sharedFolder, input.path);
    file.isLink = input.isLink;
    file.size = input.target.size;
    file.below = input.below;
    if (auto problem = verdict::walkProblem(input))
        file.problem = std::move(*problem);
    else if (auto refused = verdict::notOpened(input))
        file.problem = std::move(*refused);
    else if (input.target.kind == platform::FileKind::Missing)
        file.problem = verdict::failureText(platform::failureFromErrno(ENOENT));
    return file;
}

} // namespace

// Only stores the settings in the shared block; the thread is made by start.
ReadRun::ReadRun(
    Source source, QStringList given, QString sharedFolder, int threads, batch::ReadSwitches switches)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->source = source;
    m_shared->given = std::move(given);
    m_shared->sharedFolder = std::move(sharedFolder);
    m_shared->threads = threads;
    m_shared->switches = switches;
}

// The thread holds its own pointer to the shared block, so after the detach it may go on, for
// instance waiting on a list, without touching this object.
ReadRun::~ReadRun()
{
    stop();
    if (m_thread.joinable())
        m_thread.detach();
}

void ReadRun::start()
{
    // The lambda copies the shared pointer, which keeps the block alive for as long as the thread
    // runs.
    m_thread = std::thread([shared = m_shared] { shared->work(); });
}

void ReadRun::stop()
{
    // A relaxed store is enough: it is a lone flag, and what the thread produces is handed over
    // under the mutex.
    m_shared->stop.store(true, std::memory_order_relaxed);
}

ReadRun::Update ReadRun::take()
{
    Update update;
    const std::lock_guard lock(m_shared->mutex);
    // Swapping with an empty Update hands over everything gathered in one short lock and leaves
    // pending empty for the next batch.
    std::swap(update, m_shared->pending);
    return update;
}

QString ReadRun::nameBelow(const QString &folder, const QString &path)
{
    if (folder.isEmpty())
        return path;
    // Only whole folder names match. With folder "/a/b", "/a/b/c.txt" becomes "c.txt"; "/a/bc"
    // stays whole because it lacks "/a/b/", and "/a/b/" stays whole because nothing follows the
    // prefix.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix) && path.size() > prefix.size() ? path.mid(prefix.size()) : path;
}

void ReadRun::Shared::found(FoundFile file)
{
    // Only files that will be read add to the total; a file with a problem, an unknown size (-1)
    // or no bytes adds nothing.
    if (file.problem.isEmpty() && file.size > 0)
        bytesFound.fetch_add(file.size, std::memory_order_relaxed);
    const std::lock_guard lock(mutex);
    pending.found.push_back(std::move(file));
}

void ReadRun::Shared::finished(ReadFile file)
{
    const std::lock_guard lock(mutex);
    pending.read.push_back(std::move(file));
}

void ReadRun::Shared::work()
{
    // Counts the plans made, giving each its row number.
    qsizetype rows = 0;
    // The source of plans: a walk of the files and folders given, or the lines of the lists one after
    // the other.
    batch::FileWalk walk(given, true);
    qsizetype nextList = 0;
    std::unique_ptr<batch::ListEntries> list;
    QString listName;
    // Reports a list that could not be used, or else the count of its malformed lines, then drops
    // it so that the loop opens the next one.
    const auto endList = [&] {
        if (!list)
            return;
        QString said;
        if (auto problem = verdict::listProblem(
                { list->failure(), list->goodLines(), 0, false, list->untaggedAlgorithm() }))
            said = std::move(*problem);
        else if (list->malformedLines() > 0)
            said = verdict::malformedNote(list->malformedLines());
        if (!said.isEmpty()) {
            const std::lock_guard lock(mutex);
            pending.listProblems.push_back({ listName, said });
        }
        list.reset();
    };
    const auto nextFound = [&]() -> std::optional<FoundFile> {
        if (source == Source::Files) {
            const auto input = walk.next();
            // Published on every step, so the summary can show the hidden names left out while the
            // walk is still going.
            hiddenLeftOut.store(walk.hiddenLeftOut(), std::memory_order_relaxed);
            if (!input)
                return std::nullopt;
            return fromInput(*input, sharedFolder);
        }
        for (;;) {
            if (list) {
                if (auto listed = list->next()) {
                    FoundFile file;
                    file.path = listed->path;
                    file.shownName = listed->shownName;
                    file.expected = listed->digest;
                    file.algorithm = listed->algorithm;
                    file.digestBytes = listed->digestBytes;
                    file.byLength = listed->byLength;
                    // Followed through links, as the read will be; a file that cannot be found
                    // gets size -1, which found() does not count.
                    const auto id = platform::identityOf(listed->path, platform::Links::Follow);
                    file.size = id ? id->size : -1;
                    return file;
                }
                // The list paused longer than ListPause: nothing is returned yet, but the list is
                // kept open, so the service shows what came and asks again.
                if (list->stalled())
                    return std::nullopt;
                endList();
            }
            // Every list has been opened and ended.
            if (nextList >= given.size())
                return std::nullopt;
            listName = given.at(nextList++);
            // A list from a pipe or FIFO may pause or never come: what came is shown, and a stop ends
            // the wait.
            auto opened = batch::ListEntries::open(
                listName, { ListPause, [this] { return stop.load(std::memory_order_relaxed); } });
            // A list that cannot be opened is reported and the loop goes on to the next one.
            if (!opened) {
                const std::lock_guard lock(mutex);
                pending.listProblems.push_back({ listName, verdict::listNotOpened(opened.failure()) });
                continue;
            }
            list = std::move(opened.value());
            // Lines of any algorithm, read as marbeto-cli comprobar reads them.
            list->readAllAlgorithms(listName, nullptr);
        }
    };

    batch::BatchService<Plan>::Settings settings;
    settings.read = { batch::Reader::Engine, threads, {}, {}, switches };
    settings.keepOpen = false; // a rename checks the file against its state at the read instead
    // Files given (not lists) may be renamed at a press: read under a lease, so that one another
    // program writes meanwhile gets no digest.
    settings.lease = source == Source::Files;
    settings.batchSize = 1024;
    // A stop ends a stall, so the service no longer waits on a list that may never go on.
    settings.stalled = [&] { return !stop.load(std::memory_order_relaxed) && list && list->stalled(); };
    settings.algorithmOf = [](const Plan &plan) { return std::pair { plan.algorithm, plan.digestBytes }; };
    batch::BatchService<Plan> service(
        settings,
        [&]() -> std::optional<Plan> {
            if (stop.load(std::memory_order_relaxed))
                return std::nullopt;
            auto file = nextFound();
            if (!file) {
                // All is found only when the source is over, not when a list has merely paused.
                if (!(list && list->stalled()))
                    allFound.store(true, std::memory_order_relaxed);
                return std::nullopt;
            }
            // The plan is built before found() takes the file, and rows++ gives plans their
            // numbers in found order.
            Plan plan { rows++, file->path, file->problem.isEmpty(), file->below, file->algorithm,
                file->digestBytes };
            found(std::move(*file));
            return plan;
        },
        [](const Plan &plan) { return plan.read ? std::optional<QString>(plan.path) : std::nullopt; }, {},
        [](const Plan &plan) { return plan.below; });

    bool cancelled = false;
    // Called by the service while it waits and after each result: publishes the bytes read and, at
    // most once, turns a stop into a cancel of the service.
    const auto tick = [&] {
        bytesRead.store(service.bytesRead(), std::memory_order_relaxed);
        if (!cancelled && stop.load(std::memory_order_relaxed)) {
            cancelled = true;
            service.cancel();
        }
    };
    // The service waits up to 40 ms for a result, calling tick meanwhile.
    while (auto done = service.next(tick, std::chrono::milliseconds(40))) {
        tick();
        // Files with a problem give no ReadFile; their rows keep the problem set when they were
        // found.
        if (!done->plan.read)
            continue;
        finished({ done->plan.row, done->result.digest, done->result.identity, done->result.failure });
        // After a cancel the loop ends with this result; rows never delivered are left for the
        // window to mark as unread.
        if (cancelled)
            break;
    }
    // The final count, in case the loop ended before a last tick.
    bytesRead.store(service.bytesRead(), std::memory_order_relaxed);
    const std::lock_guard lock(mutex);
    // Set last and under the mutex, after every found and read file was pushed, so the take that
    // sees ended has already received all of them.
    pending.ended = true;
}

} // namespace many
