#include "cli/Run.h"

#include "cli/FileWork.h"
#include "cli/Inputs.h"
#include "cli/ParallelDigests.h"
#include "cli/Progress.h"

#include <QStringList>

#include <algorithm>

namespace cli {

namespace {

void writeLines(std::FILE *stream, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QByteArray bytes = line.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
        std::fputc('\n', stream);
    }
    if (!lines.isEmpty())
        std::fflush(stream);
}

} // namespace

int run(const Options &options, const RunStreams &streams)
{
    const std::vector<Input> inputs = expandInputs(options.files, options.recursive);

    std::vector<Plan> plans;
    std::vector<QString> toDigest;
    plans.reserve(inputs.size());
    toDigest.reserve(inputs.size());
    qint64 totalBytes = 0;
    for (const Input &input : inputs) {
        plans.push_back(planFor(options.command, input));
        const bool read = plans.back().needsDigest();
        toDigest.push_back(read ? input.path : QString());
        if (read && input.size > 0)
            totalBytes += input.size;
    }

    ParallelDigests digests(std::move(toDigest), effectiveJobs(options.jobs));
    ProgressLine progress(
        streams.err, streams.progress, streams.progressDelay, qsizetype(plans.size()), totalBytes);
    int worst = Fine;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const auto tick = [&] { progress.show(qsizetype(i), digests.bytesRead()); };
        const DigestResult digest = digests.take(i, tick, std::chrono::milliseconds(200));
        // Renames happen here, in the files' order, on this thread only.
        const Outcome outcome = complete(options, plans[i], digest);
        progress.clear();
        writeLines(streams.out, outcome.out);
        writeLines(streams.err, outcome.err);
        worst = std::max(worst, int(outcome.status));
        progress.show(qsizetype(i + 1), digests.bytesRead());
    }
    progress.clear();
    return worst;
}

int runCommandLine(const QStringList &arguments, const RunStreams &streams)
{
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    switch (parsed.kind) {
    case ParsedCommandLine::Kind::Help:
        writeLines(streams.out, { helpText() });
        return Fine;
    case ParsedCommandLine::Kind::Version:
        writeLines(streams.out, { QStringLiteral(MARBETO_VERSION) });
        return Fine;
    case ParsedCommandLine::Kind::UsageError:
        writeLines(streams.err,
            { QStringLiteral("marbeto-cli: ") + parsed.error, usageLine(),
                QStringLiteral("Para más detalles: marbeto-cli --ayuda") });
        return Failed;
    case ParsedCommandLine::Kind::Run:
        break;
    }
    return run(parsed.options, streams);
}

} // namespace cli
