#include "cli/Run.h"

#include "cli/CheckList.h"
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

enum class Flush { Now, Later };

// Writes the lines, and flushes them unless told it may wait; false (with errno set) when they could not
// all be written. Results wait only where nothing hangs on each one: a run that renames flushes each
// report before its next rename, and standard output is flushed before anything goes to standard error,
// so the two keep their order.
bool writeLines(std::FILE *stream, const QList<QByteArray> &lines, Flush flush = Flush::Now)
{
    if (lines.isEmpty())
        return true;
    for (const QByteArray &line : lines) {
        if (std::fwrite(line.constData(), 1, std::size_t(line.size()), stream) != std::size_t(line.size())
            || std::fputc('\n', stream) == EOF)
            return false;
    }
    return flush == Flush::Later || std::fflush(stream) == 0;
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

// Checks the files that md5sum-format and BSD-format lists name; nothing is renamed.
int checkLists(const Options &options, const RunStreams &streams)
{
    int worst = Fine;
    std::vector<ListedFile> listed;
    qsizetype malformed = 0;
    for (const QString &list : options.files) {
        const auto content = platform::readSmallFile(list);
        if (!content) {
            writeLines(streams.err, { problemLine(list, content.failure().description) });
            worst = Failed;
            continue;
        }
        const QString folder = list == QStringLiteral("-") ? QString() : naming::folderPartOf(list);
        qsizetype good = 0;
        qsizetype lineNumber = 0;
        for (const QByteArray &line : content->split('\n')) {
            ++lineNumber;
            if (line.isEmpty())
                continue;
            const auto parsed = parseListLine(line);
            if (!parsed) {
                ++malformed;
                if (options.strict)
                    writeLines(streams.err,
                        { problemLine(list,
                            QStringLiteral("línea %1: no tiene el formato de una línea de HASH MD5")
                                .arg(lineNumber)) });
                continue;
            }
            ++good;
            const bool absolute = parsed->name.startsWith(u'/');
            listed.push_back(
                { parsed->name, absolute ? parsed->name : folder + parsed->name, parsed->digest });
        }
        if (good == 0) {
            writeLines(streams.err,
                { problemLine(
                    list, QStringLiteral("no hay ninguna línea de HASH MD5 con el formato debido")) });
            worst = Failed;
        }
    }

    std::vector<DigestJob> jobs;
    jobs.reserve(listed.size());
    for (const ListedFile &file : listed)
        jobs.push_back({ file.path, false });
    ParallelDigests digests(std::move(jobs), effectiveJobs(options.jobs), streams.createHashedData);
    qsizetype differ = 0;
    qsizetype unreadable = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const DigestResult digest = digests.take(
            i, [&] { std::fflush(streams.out); }, std::chrono::milliseconds(200));
        QByteArray verdict;
        if (digest.failure) {
            ++unreadable;
            worst = Failed;
            if (std::fflush(streams.out) != 0)
                return writeFailure(streams, errno);
            writeLines(streams.err, { problemLine(listed[i].path, digest.failure->description) });
            verdict = ": NO SE PUDO LEER";
        } else if (digest.digest == listed[i].digest) {
            verdict = ": CORRECTO";
        } else {
            ++differ;
            worst = std::max(worst, int(Mismatch));
            verdict = ": DISTINTO";
        }
        if (!writeLines(streams.out, { resultLine({}, { listed[i].shownName }, { verdict }) }, Flush::Later))
            return writeFailure(streams, errno);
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
    if (std::fflush(streams.out) != 0)
        return writeFailure(streams, errno);
    writeLines(streams.err, warnings);
    if (malformed > 0 && options.strict)
        worst = Failed;
    if (std::fflush(streams.out) != 0 || std::ferror(streams.out))
        return writeFailure(streams, errno);
    return worst;
}

} // namespace

// How many files are walked and planned ahead of their reading: enough that the threads rarely wait
// at a batch's end, few enough that memory does not depend on the number of files.
constexpr std::size_t BatchSize = 4096;

int run(const Options &options, const RunStreams &streams)
{
    if (options.command == Command::Comprobar)
        return checkLists(options, streams);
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
            jobs.push_back({ read ? plan.path() : QString(), renames });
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
                std::fflush(streams.out);
                progress.show(filesBefore + qsizetype(i), bytesBefore + digests.bytesRead());
            };
            const DigestResult digest = digests.take(i, tick, std::chrono::milliseconds(200));
            // Renames happen here, in the files' order, on this thread only.
            const Outcome outcome = complete(options, plans[i], digest);
            progress.clear();
            // A report that is lost is a failure: stop before the next rename.
            if (!writeLines(streams.out, outcome.out, renames ? Flush::Now : Flush::Later)
                || (!outcome.err.isEmpty() && std::fflush(streams.out) != 0))
                return writeFailure(streams, errno);
            writeLines(streams.err, outcome.err);
            worst = std::max(worst, int(outcome.status));
            progress.show(filesBefore + qsizetype(i + 1), bytesBefore + digests.bytesRead());
        }
        filesBefore += qsizetype(plans.size());
        bytesBefore += digests.bytesRead();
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
        return writeLines(streams.out, { QByteArrayLiteral(MARBETO_VERSION) }) ? Fine
                                                                               : writeFailure(streams, errno);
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
