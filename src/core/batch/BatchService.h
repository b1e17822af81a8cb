#pragma once

#include "batch/DigestBatch.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace batch {

// Works through any number of files in order with both front ends' guarantees: the files come from the
// front end one plan at a time (a walk of folders, the lines of a list), are taken in batches, read
// many at a time, and handed back in their order with their digests, so that memory does not depend
// on the number of files. A Plan is the front end's own record of a file: what it decided from the
// name, and whether there is anything to read.
template <class Plan> class BatchService
{
public:
    struct Settings
    {
        ReadSettings read;
        bool keepOpen = false; // files stay open after their digest, for a rename that checks them
        bool lease = false; // files are read under a read lease, for a rename after the read
        // Files walked and planned ahead of their reading; two batches are under way at once.
        std::size_t batchSize = 1024;
        // Asked when the source gave nothing: whether it only has nothing yet (a list from a pipe that
        // pauses). What was planned is then handed on at once, and the source is asked again later.
        std::function<bool()> stalled;
        // The digest a plan asks for and its length in bytes; empty: MD5 for all.
        std::function<std::pair<const digest::Algorithm *, int>(const Plan &)> algorithmOf;
    };
    // The next plan, or nothing at the end.
    using NextPlan = std::function<std::optional<Plan>()>;
    // The path a plan asks to read, or nothing when it was settled without reading.
    using PathToRead = std::function<std::optional<QString>(const Plan &)>;

    struct Done
    {
        Plan plan;
        FileResult result; // empty when there was nothing to read
    };

    // What a walk saw of a plan's file, if anything (see ReadJob::lookedAt).
    using LookedAt = std::function<platform::FileIdentity(const Plan &)>;
    // Where a walk found a plan's file, if it did (see ReadJob::below).
    using BelowOf = std::function<platform::Below(const Plan &)>;

    BatchService(Settings settings, NextPlan nextPlan, PathToRead pathToRead, LookedAt lookedAt = {},
        BelowOf belowOf = {})
        : m_settings(std::move(settings))
        , m_nextPlan(std::move(nextPlan))
        , m_pathToRead(std::move(pathToRead))
        , m_lookedAt(std::move(lookedAt))
        , m_belowOf(std::move(belowOf))
    {
        if (!m_settings.read.spares)
            m_settings.read.spares = makeReaderSpares();
    }

    // The next file, once read, in the order the plans came; nothing after the last. `tick` is called
    // about every `interval` while a read is awaited, and whenever a paused source is waited for.
    [[nodiscard]] std::optional<Done> next(const std::function<void()> &tick = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(200))
    {
        if (m_index >= m_current.plans.size() && !advance(tick))
            return std::nullopt;
        // A paused source is waited for only once this batch is out, not before each of its files.
        if (!m_next.digests && !m_stalled)
            m_next = planBatch(m_current.digests->openFiles());
        // The next batch's readers start once this one's are done, so that no more threads read at
        // once than were asked for.
        if (m_next.digests && m_current.digests->readersDone())
            m_next.digests->startReaders();
        Done done { std::move(m_current.plans[m_index]), m_current.digests->take(m_index, tick, interval) };
        ++m_index;
        ++m_filesDone;
        return done;
    }

    // Ends the reads under way; what is taken afterwards says it was cancelled.
    void cancel()
    {
        m_cancelled = true;
        if (m_current.digests)
            m_current.digests->cancel();
        if (m_next.digests)
            m_next.digests->cancel();
    }

    [[nodiscard]] qsizetype filesDone() const { return m_filesDone; }
    [[nodiscard]] qint64 bytesRead() const
    {
        return m_bytesBefore + (m_current.digests ? m_current.digests->bytesRead() : 0)
            + (m_next.digests ? m_next.digests->bytesRead() : 0);
    }
    // Known once the last plan has been seen while the first two batches were planned; -1 until then.
    [[nodiscard]] qsizetype totalFiles() const { return m_totalFiles; }
    [[nodiscard]] qint64 totalBytes() const { return m_totalBytes; }
    // Adds a file's size to the bytes still to read (the front end knows sizes from the walk).
    void countBytes(qint64 bytes) { m_plannedBytes += bytes; }

private:
    struct Batch
    {
        std::vector<Plan> plans;
        std::unique_ptr<DigestBatch> digests;
    };

    // Moves on to the batch planned ahead, or plans one now.
    bool advance(const std::function<void()> &tick)
    {
        if (m_current.digests)
            m_bytesBefore += m_current.digests->bytesRead();
        // A batch's plans go with it, so that one long batch leaves nothing behind for the next.
        m_current = {};
        m_index = 0;
        bool paused = m_stalled;
        while (!m_next.digests) {
            // What was handed on goes out while the source pauses.
            if (paused && tick)
                tick();
            m_next = planBatch(0);
            if (!m_stalled)
                break;
            paused = true;
        }
        if (!m_next.digests)
            return false;
        m_current = std::move(m_next);
        m_next = {};
        return true;
    }

    // The next batch, its reads started. While one batch is handed out the next is walked, planned
    // and read, so that neither the walk nor the reads wait for the other. `reserved`: the files the
    // batch under way may still hold open.
    Batch planBatch(std::size_t reserved)
    {
        Batch batch;
        m_stalled = false;
        if (m_ended || m_cancelled)
            return batch;
        batch.plans.reserve(m_settings.batchSize);
        while (batch.plans.size() < m_settings.batchSize) {
            auto plan = m_nextPlan();
            if (!plan) {
                if (m_settings.stalled && m_settings.stalled())
                    m_stalled = true;
                else
                    m_ended = true;
                break;
            }
            batch.plans.push_back(std::move(*plan));
        }
        if (batch.plans.empty())
            return batch;
        m_plannedFiles += qsizetype(batch.plans.size());
        // The two batches under way are known whole before the first file is handed out.
        ++m_batchesPlanned;
        if (m_ended && m_batchesPlanned <= 2) {
            m_totalFiles = m_plannedFiles;
            m_totalBytes = m_plannedBytes;
        }
        std::vector<ReadJob> jobs;
        jobs.reserve(batch.plans.size());
        for (const Plan &plan : batch.plans) {
            const auto path = m_pathToRead(plan);
            jobs.push_back({ path.value_or(QString()), m_settings.keepOpen, !path.has_value(),
                path && m_lookedAt ? m_lookedAt(plan) : platform::FileIdentity {},
                path && m_belowOf ? m_belowOf(plan) : platform::Below {}, m_settings.lease });
            if (m_settings.algorithmOf)
                std::tie(jobs.back().algorithm, jobs.back().digestBytes) = m_settings.algorithmOf(plan);
        }
        batch.digests = std::make_unique<DigestBatch>(std::move(jobs), m_settings.read, reserved,
            reserved > 0 ? DigestBatch::Start::Later : DigestBatch::Start::Now);
        return batch;
    }

    Settings m_settings;
    NextPlan m_nextPlan;
    PathToRead m_pathToRead;
    LookedAt m_lookedAt;
    BelowOf m_belowOf;
    Batch m_current;
    Batch m_next;
    std::size_t m_index = 0;
    qsizetype m_filesDone = 0;
    qint64 m_bytesBefore = 0;
    qint64 m_plannedBytes = 0;
    qsizetype m_totalFiles = -1;
    qint64 m_totalBytes = -1;
    qsizetype m_plannedFiles = 0;
    int m_batchesPlanned = 0;
    bool m_ended = false;
    bool m_stalled = false; // the source paused when last asked
    bool m_cancelled = false;
};

} // namespace batch
