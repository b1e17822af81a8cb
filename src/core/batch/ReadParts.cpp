/*
 * Pure decisions a reader uses to pace the multi-buffer engine. openFileBudget sets how many files
 * may stay open, and filesToClaim turns a ClaimState into a claim count within that cap.
 * ReadAheadBuffers recycles read buffers grouped into power-of-two size classes.
 */
#include "batch/ReadParts.h"

#include <algorithm>

namespace batch {

std::size_t openFileBudget(
    std::size_t files, int threads, std::size_t reserved, qint64 available, std::size_t most)
{
    if (files <= 1)
        return 1;
    constexpr qint64 Spare = 8;
    // Example: 1024 descriptors available, 4 threads and 10 reserved leave 1024 - 8 - 8 - 10 =
    // 998, then clamped to 1..most.
    const qint64 room = available - Spare - 2 * qint64(std::max(threads, 1)) - qint64(reserved);
    return std::size_t(std::clamp<qint64>(room, 1, qint64(std::max<std::size_t>(most, 1))));
}

std::size_t filesToClaim(const ClaimState &s)
{
    if (s.ready >= s.lanes || s.held >= s.openCap)
        return 0;
    std::size_t wanted = 0;
    if (s.ring) {
        // With a depth of 64, 33 in flight claims nothing, while 32 in flight claims 32, capped by
        // openCap - held.
        if (s.ringInFlight > s.ringDepth / 2)
            return 0;
        wanted = s.ringDepth - s.ringInFlight;
    } else {
        wanted = s.lanes - s.ready;
    }
    return std::min(wanted, s.openCap - s.held);
}

std::size_t ReadAheadBuffers::classOf(std::size_t size)
{
    std::size_t c = 0;
    while ((MinBytes << c) < size)
        ++c;
    return c;
}

std::unique_ptr<std::byte[]> ReadAheadBuffers::take(std::size_t size)
{
    const std::size_t c = classOf(size);
    if (!m_free[c].empty()) {
        auto bytes = std::move(m_free[c].back());
        m_free[c].pop_back();
        return bytes;
    }
    return std::unique_ptr<std::byte[]>(new std::byte[MinBytes << c]);
}

void ReadAheadBuffers::give(std::size_t size, std::unique_ptr<std::byte[]> bytes)
{
    const std::size_t c = classOf(size);
    const std::size_t keep
        = std::min<std::size_t>(m_mostKept, std::max<std::size_t>(4, (2 << 20) / (MinBytes << c)));
    if (m_free[c].size() < keep)
        m_free[c].push_back(std::move(bytes));
}

} // namespace batch
