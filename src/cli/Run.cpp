#include "cli/Run.h"

#include "cli/PlanAndComplete.h"
#include "cli/Progress.h"

#include "Version.h"
#include "batch/BatchService.h"
#include "batch/ListParser.h"
#include "platform/Descriptors.h"
#include "platform/FileIdentity.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"
#include "platform/VbError.h"
#include "verdict/Verdict.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <utility>

namespace cli {

namespace {

// Writes whole lines only: the stream is flushed before a line that would not fit in the same write,
// so that each write the system sees ends at a line's end and is no longer than a pipe takes at once.
// Two runs writing to one pipe then never tear each other's lines. On a terminal (and always on
// standard error) control characters in names are shown, never sent.
class LineOutput
{
public:
    LineOutput(std::FILE *stream, bool visible)
        : m_stream(stream)
        , m_visible(visible)
    { }

    enum class Flush { Now, Later };

    // False (with errno set) when the lines could not all be written; the failure is remembered.
    bool write(const QList<QByteArray> &lines, Flush flush = Flush::Now)
    {
        for (const QByteArray &given : lines) {
            const QByteArray line = m_visible ? platform::visibleOnTerminal(given) : given;
            const auto size = std::size_t(line.size()) + 1;
            if (m_pending > 0 && m_pending + size > WholeWrite && !this->flush())
                return false;
            if (std::fwrite(line.constData(), 1, size - 1, m_stream) != size - 1
                || std::fputc('\n', m_stream) == EOF)
                return fail();
            m_pending += size;
        }
        return flush == Flush::Later || this->flush();
    }

    bool flush()
    {
        m_pending = 0;
        return std::fflush(m_stream) == 0 || fail();
    }

    // Whether everything given was written and flushed.
    [[nodiscard]] bool healthy() { return !m_failed && this->flush() && !std::ferror(m_stream); }

private:
    static constexpr std::size_t WholeWrite = PIPE_BUF;
    bool fail()
    {
        m_failed = true;
        return false;
    }
    std::FILE *m_stream;
    bool m_visible;
    std::size_t m_pending = 0;
    bool m_failed = false;
};

using Flush = LineOutput::Flush;

struct Outputs
{
    LineOutput out;
    LineOutput err;
    std::FILE *errStream;
};

// Texts of several lines become one line each, so that a line feed is never part of a line.
QList<QByteArray> utf8Lines(const QStringList &texts)
{
    QList<QByteArray> result;
    for (const QString &text : texts)
        for (const QString &line : text.split(u'\n'))
            result.append(line.toUtf8());
    return result;
}

int writeFailure(Outputs &io, int err)
{
    const QByteArray line = QByteArrayLiteral("marbeto-cli: error de escritura en la salida: ")
        + verdict::failureText(platform::failureFromErrno(err)).toUtf8();
    io.err.write({ line });
    return Failed;
}

// The status a run ends with once its last line is out: a report that could not be written, on either
// stream, is a failure.
int finish(Outputs &io, int worst)
{
    if (!io.out.healthy())
        return writeFailure(io, errno);
    if (!io.err.healthy())
        return Failed;
    return worst;
}

QString plural(qsizetype n, const QString &one, const QString &many)
{
    return (n == 1 ? one : many).arg(n);
}

// Many files through the multi-buffer engine, on as many threads as asked for.
batch::ReadSettings readSettings(const Options &options, const batch::ReadSwitches &switches)
{
    return { batch::Reader::Engine, effectiveJobs(options.jobs), {}, {}, switches };
}

// Counts by an algorithm's name, in a steady order.
using DigestCounts = std::map<QString, qsizetype>;

// Lines planned ahead of their reading; with the length above, a batch holds a few MiB at most.
constexpr std::size_t ListBatch = 1024;
// A list that pauses longer than this (a pipe from a slow program) has what came before handed on.
constexpr std::chrono::milliseconds ListPause { 100 };

// Checks the files that lists name, read as md5sum reads them, in batches as the lines come; nothing
// is renamed.
int checkLists(const Options &options, const batch::ReadSwitches &switches, Outputs &io)
{
    int worst = Fine;
    qsizetype malformed = 0;
    qsizetype differ = 0;
    qsizetype unreadable = 0;
    DigestCounts differing; // by algorithm, to name them where MD5 is no longer implied
    bool onlyMd5 = true;
    bool sha512ByLength = false;
    const auto problem = [&](const QString &list, const QString &message) {
        io.out.flush();
        io.err.write({ problemLine(list, message) });
    };
    for (const QString &list : options.files) {
        auto opened = batch::ListEntries::open(list, { ListPause, {} });
        if (!opened) {
            problem(list, verdict::listNotOpened(opened.failure()));
            worst = Failed;
            continue;
        }
        batch::ListEntries &entries = *opened.value();
        entries.readAllAlgorithms(list, options.algorithm);
        qsizetype checked = 0;
        batch::BatchService<batch::ListedFile>::Settings settings;
        settings.read = readSettings(options, switches);
        settings.batchSize = ListBatch;
        settings.stalled = [&] { return entries.stalled(); };
        settings.algorithmOf = [](const batch::ListedFile &file) {
            return std::pair { file.algorithm, file.digestBytes };
        };
        batch::BatchService<batch::ListedFile> files(
            settings,
            [&]() -> std::optional<batch::ListedFile> {
                return entries.next([&](qsizetype lineNumber) {
                    if (options.strict)
                        problem(list, verdict::malformedLine(lineNumber, entries.untaggedAlgorithm()));
                });
            },
            [](const batch::ListedFile &file) { return std::optional<QString>(file.path); });
        while (auto done = files.next([&] { io.out.flush(); })) {
            const batch::ListedFile &listed = done->plan;
            // Like --ignore-missing: a file that is not there is left out, neither checked nor counted.
            if (options.ignoreMissing && done->result.failure
                && done->result.failure->number == platform::FileNotFound)
                continue;
            ++checked;
            const QString algorithmName = listed.algorithm->shownNameFor(listed.digestBytes);
            onlyMd5 = onlyMd5 && listed.algorithm->isMd5();
            sha512ByLength
                = sha512ByLength || (listed.byLength && listed.algorithm->id == digest::AlgorithmId::Sha512);
            const verdict::Outcome found
                = verdict::judge(listed.digest, done->result.digest, done->result.failure);
            QByteArray said;
            if (done->result.failure) {
                ++unreadable;
                worst = Failed;
                if (!io.out.flush())
                    return writeFailure(io, errno);
                io.err.write({ problemLine(listed.path, found.reason) });
                said = ": NO SE PUDO LEER";
            } else if (found.state == verdict::State::Correct) {
                said = ": CORRECTO";
            } else {
                ++differ;
                ++differing[algorithmName];
                worst = std::max(worst, int(Mismatch));
                said = ": DISTINTO";
            }
            if (!io.out.write({ verdict::resultLine({}, { listed.shownName }, { said }) }, Flush::Later))
                return writeFailure(io, errno);
        }
        malformed += entries.malformedLines();
        if (const auto failed = verdict::listProblem({ entries.failure(), entries.goodLines(), checked,
                options.ignoreMissing, entries.untaggedAlgorithm() })) {
            problem(list, *failed);
            worst = Failed;
        }
    }

    QList<QByteArray> warnings;
    const QString warning = QStringLiteral("marbeto-cli: AVISO: ");
    const auto warn = [&](const QString &text) { warnings.append((warning + text).toUtf8()); };
    if (malformed > 0)
        warn(verdict::malformedTotal(malformed));
    if (unreadable > 0)
        warn(verdict::unreadableTotal(unreadable));
    if (differ > 0 && onlyMd5) {
        warn(verdict::differingTotal(differ));
    } else if (differ > 0) {
        // Each algorithm named, since the list held others than MD5.
        for (const auto &[name, count] : differing)
            warn(verdict::differingTotal(count, name));
    }
    if (sha512ByLength)
        warn(verdict::sha512ByLengthNote());
    if (!io.out.flush())
        return writeFailure(io, errno);
    io.err.write(warnings);
    if (malformed > 0 && options.strict)
        worst = Failed;
    return finish(io, worst);
}

} // namespace

namespace {

Outputs outputsFor(const RunStreams &streams)
{
    return { LineOutput(streams.out, platform::isTerminal(::fileno(streams.out))),
        LineOutput(streams.err, true), streams.err };
}

int runFiles(const Options &options, const RunStreams &streams, Outputs &io)
{
    // The files go through in batches, walked and planned as they come: memory stays the same whatever
    // the number of files (but for the files met, when a run renames).
    const bool renames = options.renames;
    // A run that renames remembers the files it met, and a progress line shows the bytes to read: both
    // need each file looked at during the walk. Other runs leave that to the open.
    batch::FileWalk walk(options.files, options.recursive,
        renames || streams.progress ? batch::FileWalk::Looks::EveryFile
                                    : batch::FileWalk::Looks::OnlyWhatTheListingCannotTell);
    walk.includeHidden(options.hidden);
    // A list written to a file inside the tree would list itself, half written.
    const auto output = platform::identityOfDescriptor(::fileno(streams.out));
    if (output && output->kind == platform::FileKind::Regular)
        walk.leaveOut(*output);
    Planner planner(options);
    batch::BatchService<Plan>::Settings settings;
    settings.read = readSettings(options, streams.switches);
    settings.keepOpen = renames;
    settings.lease = renames;
    if (options.algorithm)
        settings.algorithmOf = [&options](const Plan &) {
            return std::pair { options.algorithm, options.digestBytes };
        };
    batch::BatchService<Plan> *service = nullptr;
    batch::BatchService<Plan> files(
        settings,
        [&]() -> std::optional<Plan> {
            auto input = walk.next();
            if (!input)
                return std::nullopt;
            Plan plan = planner.plan(*input);
            if (plan.needsDigest() && plan.input.target.size > 0)
                service->countBytes(plan.input.target.size);
            return plan;
        },
        [](const Plan &plan) {
            return plan.needsDigest() ? std::optional<QString>(plan.path()) : std::nullopt;
        },
        [](const Plan &plan) { return plan.input.target; },
        [](const Plan &plan) { return plan.input.below; });
    service = &files;
    ProgressLine progress(streams.err, streams.progress, streams.progressDelay, -1, -1);
    int worst = Fine;
    const auto showProgress = [&] {
        progress.setTotals(files.totalFiles(), files.totalBytes());
        progress.show(files.filesDone(), files.bytesRead());
    };
    while (auto done = files.next([&] {
        // Results waiting in the buffer are not held back by a long read; a failure shows later.
        io.out.flush();
        showProgress();
    })) {
        // Renames happen here, in the files' order, on this thread only.
        Outcome outcome = complete(options, done->plan, done->result);
        if (!outcome.renamedTo.isEmpty())
            outcome.err.append(planner.renamed(done->plan, outcome.renamedTo));
        progress.clear();
        // A report that is lost is a failure: stop before the next rename.
        if (!io.out.write(outcome.out, renames ? Flush::Now : Flush::Later)
            || (!outcome.err.isEmpty() && !io.out.flush()))
            return writeFailure(io, errno);
        io.err.write(outcome.err);
        worst = std::max(worst, int(outcome.status));
        showProgress();
    }
    progress.clear();
    if (const qsizetype hidden = walk.hiddenLeftOut(); hidden > 0) {
        if (!io.out.flush())
            return writeFailure(io, errno);
        io.err.write({ (QStringLiteral("marbeto-cli: AVISO: ")
            + plural(hidden, QStringLiteral("%1 nombre oculto sin incluir (use --ocultos)"),
                QStringLiteral("%1 nombres ocultos sin incluir (use --ocultos)")))
                           .toUtf8() });
    }
    return finish(io, worst);
}

} // namespace

int run(const Options &options, const RunStreams &streams)
{
    Outputs io = outputsFor(streams);
    if (options.command == Command::Comprobar)
        return checkLists(options, streams.switches, io);
    return runFiles(options, streams, io);
}

int runCommandLine(const QStringList &arguments, const RunStreams &streams)
{
    Outputs io = outputsFor(streams);
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    switch (parsed.kind) {
    case ParsedCommandLine::Kind::Help:
        return io.out.write(utf8Lines({ helpText() })) ? Fine : writeFailure(io, errno);
    case ParsedCommandLine::Kind::Version:
        return io.out.write({ QByteArrayLiteral(MARBETO_VERSION) }) ? Fine : writeFailure(io, errno);
    case ParsedCommandLine::Kind::UsageError:
        io.err.write(utf8Lines({ QStringLiteral("marbeto-cli: ") + parsed.error, usageLine(),
            QStringLiteral("Para más detalles: marbeto-cli --ayuda") }));
        return Failed;
    case ParsedCommandLine::Kind::Run:
        break;
    }
    return run(parsed.options, streams);
}

} // namespace cli
