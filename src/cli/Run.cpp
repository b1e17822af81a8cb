#include "cli/Run.h"

#include "cli/FileWork.h"
#include "cli/Inputs.h"
#include "cli/ParallelDigests.h"
#include "cli/Progress.h"

#include "platform/FileSystem.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>

namespace cli {

namespace {

// Writes the lines and flushes them; false (with errno set) when they could not all be written.
bool writeLines(std::FILE *stream, const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return true;
    for (const QByteArray &line : lines) {
        if (std::fwrite(line.constData(), 1, std::size_t(line.size()), stream) != std::size_t(line.size())
            || std::fputc('\n', stream) == EOF)
            return false;
    }
    return std::fflush(stream) == 0;
}

QList<QByteArray> utf8Lines(const QStringList &lines)
{
    QList<QByteArray> result;
    for (const QString &line : lines)
        result.append(line.toUtf8());
    return result;
}

int writeFailure(const RunStreams &streams, int err)
{
    const QByteArray line = QByteArrayLiteral("marbeto-cli: error de escritura en la salida: ")
        + platform::failureFromErrno(err).description.toUtf8();
    writeLines(streams.err, { line });
    return Failed;
}

} // namespace

int run(const Options &options, const RunStreams &streams)
{
    const std::vector<Input> inputs = expandInputs(options.files, options.recursive);
    const std::vector<Plan> plans = planAll(options, inputs);
    const bool renames = options.command == Command::Generar || options.retag;

    std::vector<DigestJob> jobs;
    jobs.reserve(plans.size());
    qint64 totalBytes = 0;
    for (const Plan &plan : plans) {
        const bool read = plan.needsDigest();
        jobs.push_back({ read ? plan.path() : QString(), renames });
        if (read && plan.input.target.size > 0)
            totalBytes += plan.input.target.size;
    }

    ParallelDigests digests(std::move(jobs), effectiveJobs(options.jobs), streams.createHashedData);
    ProgressLine progress(
        streams.err, streams.progress, streams.progressDelay, qsizetype(plans.size()), totalBytes);
    int worst = Fine;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const auto tick = [&] { progress.show(qsizetype(i), digests.bytesRead()); };
        const DigestResult digest = digests.take(i, tick, std::chrono::milliseconds(200));
        // Renames happen here, in the files' order, on this thread only.
        const Outcome outcome = complete(options, plans[i], digest);
        progress.clear();
        // A report that is lost is a failure: stop before the next rename.
        if (!writeLines(streams.out, outcome.out))
            return writeFailure(streams, errno);
        writeLines(streams.err, outcome.err);
        worst = std::max(worst, int(outcome.status));
        progress.show(qsizetype(i + 1), digests.bytesRead());
    }
    progress.clear();
    if (std::fflush(streams.out) != 0 || std::ferror(streams.out))
        return writeFailure(streams, errno);
    return worst;
}

int runCommandLine(const QStringList &arguments, const RunStreams &streams)
{
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    switch (parsed.kind) {
    case ParsedCommandLine::Kind::Help:
        return writeLines(streams.out, utf8Lines({ helpText() })) ? Fine : writeFailure(streams, errno);
    case ParsedCommandLine::Kind::Version:
        return writeLines(streams.out, { QByteArrayLiteral(MARBETO_VERSION) }) ? Fine : writeFailure(streams, errno);
    case ParsedCommandLine::Kind::UsageError:
        writeLines(streams.err,
            utf8Lines({ QStringLiteral("marbeto-cli: ") + parsed.error, usageLine(),
                QStringLiteral("Para más detalles: marbeto-cli --ayuda") }));
        return Failed;
    case ParsedCommandLine::Kind::Run:
        break;
    }
    return run(parsed.options, streams);
}

} // namespace cli
