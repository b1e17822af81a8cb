#include "cli/Run.h"

#include "cli/CheckList.h"
#include "cli/FileWork.h"
#include "cli/Inputs.h"
#include "cli/ParallelDigests.h"
#include "cli/Progress.h"

#include "Version.h"
#include "platform/FileSystem.h"
#include "platform/RawPath.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace cli {

namespace {

// How many files are walked and planned ahead of their reading: enough that the threads rarely wait
// at a batch's end, few enough that memory does not depend on the number of files.
constexpr std::size_t BatchSize = 4096;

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
            const QByteArray line = (m_visible ? platform::visibleOnTerminal(given) : given) + '\n';
            const auto size = std::size_t(line.size());
            if (m_pending > 0 && m_pending + size > WholeWrite && !this->flush())
                return false;
            if (std::fwrite(line.constData(), 1, size, m_stream) != size)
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
        + platform::failureFromErrno(err).description.toUtf8();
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

// One file that a list names, and where its line came from.
struct ListedFile
{
    QString shownName; // as the list writes it
    QString path; // where it is read: relative to the list's folder
    QString digest;
};

// A line longer than any name a system can open is not a list's line; held no further than this.
constexpr qsizetype MaxListLine = 16 * 1024;
// What one batch of a list holds at most, so that memory stays the same whatever the list.
constexpr qsizetype MaxBatchBytes = 4 * 1024 * 1024;

// Checks the files that lists name, read as md5sum reads them, in batches as the lines come; nothing
// is renamed.
int checkLists(const Options &options, const RunStreams &streams, Outputs &io)
{
    int worst = Fine;
    qsizetype malformed = 0;
    qsizetype differ = 0;
    qsizetype unreadable = 0;
    const auto problem = [&](const QString &list, const QString &message) {
        io.out.flush();
        io.err.write({ problemLine(list, message) });
    };
    for (const QString &list : options.files) {
        auto opened = platform::LineReader::open(list);
        if (!opened) {
            problem(list, opened.failure().description);
            worst = Failed;
            continue;
        }
        platform::LineReader &reader = *opened.value();
        cli::ListParser parser;
        // Names in a list file are found from the list's folder; a list from a pipe has none, and its
        // names are found from the current folder, as md5sum finds them.
        const QString folder = reader.isFile() ? naming::folderPartOf(list) : QString();
        qsizetype good = 0;
        qsizetype lineNumber = 0;
        for (bool more = true; more;) {
            std::vector<ListedFile> listed;
            qsizetype batchBytes = 0;
            while (listed.size() < BatchSize && batchBytes < MaxBatchBytes) {
                auto line = reader.next(MaxListLine);
                if (!line) {
                    more = false;
                    break;
                }
                ++lineNumber;
                const auto parsed
                    = line->tooLong ? ListParser::Parsed {} : parser.parse(std::move(line->bytes));
                if (parsed.kind == ListParser::Kind::Skipped)
                    continue;
                if (parsed.kind == ListParser::Kind::Malformed) {
                    ++malformed;
                    if (options.strict)
                        problem(list,
                            QStringLiteral("línea %1: no tiene el formato de una línea de HASH MD5")
                                .arg(lineNumber));
                    continue;
                }
                ++good;
                const QString &name = parsed.entry.name;
                const bool absolute = name.startsWith(u'/');
                listed.push_back({ name, absolute ? name : folder + name, parsed.entry.digest });
                batchBytes += name.size() * 4;
            }
            if (listed.empty())
                continue;
            std::vector<DigestJob> jobs;
            jobs.reserve(listed.size());
            for (const ListedFile &file : listed)
                jobs.push_back({ file.path, false });
            ParallelDigests digests(std::move(jobs), effectiveJobs(options.jobs), streams.createHashedData);
            for (std::size_t i = 0; i < listed.size(); ++i) {
                const DigestResult digest = digests.take(
                    i, [&] { io.out.flush(); }, std::chrono::milliseconds(200));
                QByteArray verdict;
                if (digest.failure) {
                    ++unreadable;
                    worst = Failed;
                    if (!io.out.flush())
                        return writeFailure(io, errno);
                    io.err.write({ problemLine(listed[i].path, digest.failure->description) });
                    verdict = ": NO SE PUDO LEER";
                } else if (digest.digest == listed[i].digest) {
                    verdict = ": CORRECTO";
                } else {
                    ++differ;
                    worst = std::max(worst, int(Mismatch));
                    verdict = ": DISTINTO";
                }
                if (!io.out.write({ resultLine({}, { listed[i].shownName }, { verdict }) }, Flush::Later))
                    return writeFailure(io, errno);
            }
        }
        if (reader.failure()) {
            problem(list, QStringLiteral("no se pudo leer toda la lista: ") + reader.failure()->description);
            worst = Failed;
        } else if (good == 0) {
            problem(list, QStringLiteral("no hay ninguna línea de HASH MD5 con el formato debido"));
            worst = Failed;
        }
    }

    QList<QByteArray> warnings;
    const QString warning = QStringLiteral("marbeto-cli: AVISO: ");
    if (malformed > 0)
        warnings.append((warning
            + plural(malformed, QStringLiteral("%1 línea está mal formada"),
                QStringLiteral("%1 líneas están mal formadas")))
                            .toUtf8());
    if (unreadable > 0)
        warnings.append((warning
            + plural(unreadable, QStringLiteral("%1 archivo de la lista no se pudo leer"),
                QStringLiteral("%1 archivos de la lista no se pudieron leer")))
                            .toUtf8());
    if (differ > 0)
        warnings.append((warning
            + plural(differ, QStringLiteral("%1 HASH calculado NO coincide"),
                QStringLiteral("%1 HASH calculados NO coinciden")))
                            .toUtf8());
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
    InputStream inputs(options.files, options.recursive);
    Planner planner(options);
    const bool renames = options.command == Command::Generar || options.retag;
    ProgressLine progress(streams.err, streams.progress, streams.progressDelay, -1, -1);
    int worst = Fine;
    qsizetype filesBefore = 0;
    qint64 bytesBefore = 0;
    for (bool firstBatch = true;; firstBatch = false) {
        std::vector<Plan> plans;
        plans.reserve(BatchSize);
        while (plans.size() < BatchSize) {
            auto input = inputs.next();
            if (!input)
                break;
            plans.push_back(planner.plan(*input));
        }
        if (plans.empty())
            break;

        std::vector<DigestJob> jobs;
        jobs.reserve(plans.size());
        qint64 batchBytes = 0;
        for (const Plan &plan : plans) {
            const bool read = plan.needsDigest();
            jobs.push_back({ plan.path(), renames, !read });
            if (read && plan.input.target.size > 0)
                batchBytes += plan.input.target.size;
        }
        // A run that fits in one batch knows its totals from the start.
        if (firstBatch && plans.size() < BatchSize)
            progress.setTotals(qsizetype(plans.size()), batchBytes);

        ParallelDigests digests(std::move(jobs), effectiveJobs(options.jobs), streams.createHashedData);
        for (std::size_t i = 0; i < plans.size(); ++i) {
            const auto tick = [&] {
                // Results waiting in the buffer are not held back by a long read; a failure shows later.
                io.out.flush();
                progress.show(filesBefore + qsizetype(i), bytesBefore + digests.bytesRead());
            };
            const DigestResult digest = digests.take(i, tick, std::chrono::milliseconds(200));
            // Renames happen here, in the files' order, on this thread only.
            Outcome outcome = complete(options, plans[i], digest);
            if (!outcome.renamedTo.isEmpty())
                outcome.err.append(planner.renamed(plans[i], outcome.renamedTo));
            progress.clear();
            // A report that is lost is a failure: stop before the next rename.
            if (!io.out.write(outcome.out, renames ? Flush::Now : Flush::Later)
                || (!outcome.err.isEmpty() && !io.out.flush()))
                return writeFailure(io, errno);
            io.err.write(outcome.err);
            worst = std::max(worst, int(outcome.status));
            progress.show(filesBefore + qsizetype(i + 1), bytesBefore + digests.bytesRead());
        }
        filesBefore += qsizetype(plans.size());
        bytesBefore += digests.bytesRead();
    }
    progress.clear();
    return finish(io, worst);
}

} // namespace

int run(const Options &options, const RunStreams &streams)
{
    Outputs io = outputsFor(streams);
    if (options.command == Command::Comprobar)
        return checkLists(options, streams, io);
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
