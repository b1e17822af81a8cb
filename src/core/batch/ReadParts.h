#pragma once

// The decisions of a reader that feeds the multi-buffer engine, each apart so that it can be tested
// with plain numbers: how many files to open at once, how many to claim now, how deep the ring runs,
// where read-ahead buffers come from, and when results go to the taker.

#include "batch/OrderedWindow.h"

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace batch {

// Files a batch may hold open at once: what the process may still open, less a few spare, two for
// each thread's own use and what other work under way may still open; at least one, at most `most`.
// A batch of one file has nothing to read ahead of.
[[nodiscard]] std::size_t openFileBudget(
    std::size_t files, int threads, std::size_t reserved, qint64 available, std::size_t most);

// What a reader holds and may take when it asks the window for more files.
struct ClaimState
{
    bool ring = false; // reads go through a ring
    unsigned ringInFlight = 0; // reads sent and not yet collected
    unsigned ringDepth = 0; // how many the ring is to have in flight now
    std::size_t ready = 0; // files opened and waiting for the engine
    std::size_t lanes = 1; // the engine's
    std::size_t held = 0; // files open here: in the engine, ready, and being read
    std::size_t openCap = 1; // files this reader may hold open at once
};

// How many files to claim now. With a ring, claims wait until it is half empty and then fill it, so
// that it is sent a group at a time; without one, enough to fill the lanes. Never beyond the open
// files' cap, and none while a lane's worth is waiting already.
[[nodiscard]] std::size_t filesToClaim(const ClaimState &state);

// How many reads a ring is to keep in flight: many while the disk is being waited for, few while the
// files are in memory, where more would only push the bytes out of the processor's cache before they
// are digested. Reads still in flight right after a collect went to the disk.
class RingDepth
{
public:
    static constexpr unsigned Deep = 64;
    static constexpr unsigned Shallow = 16;

    [[nodiscard]] unsigned depth() const { return m_depth; }
    void afterCollect(unsigned stillInFlight) { m_depth = stillInFlight > 0 ? Deep : Shallow; }

private:
    unsigned m_depth = Shallow;
};

// Buffers for reads ahead, kept for the next files: a folder's files are often of like sizes, and
// memory taken anew for each would be faulted in anew for each. Sizes are rounded up to powers of two
// from 1 KiB to `MaxBytes`.
class ReadAheadBuffers
{
public:
    static constexpr std::size_t MinBytes = 1024;
    static constexpr std::size_t MaxBytes = MinBytes << 8; // 256 KiB
    // At most about 2 MiB kept in each size, and never more than `mostKept`.
    explicit ReadAheadBuffers(std::size_t mostKept = RingDepth::Deep + 16)
        : m_mostKept(mostKept)
    { }

    // A buffer of at least `size` bytes (at most MaxBytes); raises std::bad_alloc.
    [[nodiscard]] std::unique_ptr<std::byte[]> take(std::size_t size);
    // Back from a read of `size` bytes: kept for the next, or freed.
    void give(std::size_t size, std::unique_ptr<std::byte[]> bytes);
    [[nodiscard]] static std::size_t capacityFor(std::size_t size) { return MinBytes << classOf(size); }
    [[nodiscard]] std::size_t kept(std::size_t size) const { return m_free[classOf(size)].size(); }

private:
    static std::size_t classOf(std::size_t size);
    std::size_t m_mostKept;
    std::array<std::vector<std::unique_ptr<std::byte[]>>, 9> m_free;
};

// Results handed to an ordered window a group at a time: one lock, and at most one wake-up, for many.
// A result that is next in order is handed on, with those gathered before it, as soon as the reader
// is about to work or wait a while (handOnIfAwaited); handing each on alone would cost the taker a
// wake-up per file where it keeps up with the reader.
template <class T> class ResultGroup
{
public:
    ResultGroup(OrderedWindow<T> &window, std::size_t groupSize)
        : m_window(window)
        , m_groupSize(groupSize < 1 ? 1 : groupSize)
    { }
    ~ResultGroup() { flush(); }
    ResultGroup(const ResultGroup &) = delete;
    ResultGroup &operator=(const ResultGroup &) = delete;

    void add(std::size_t i, T value)
    {
        m_results.emplace_back(i, std::move(value));
        m_holdsAwaited = m_holdsAwaited || m_window.awaited(i);
        if (m_results.size() >= m_groupSize)
            flush();
    }
    void handOnIfAwaited()
    {
        if (m_holdsAwaited)
            flush();
    }
    void flush()
    {
        m_holdsAwaited = false;
        m_window.publishMany(m_results);
    }
    [[nodiscard]] std::size_t gathered() const { return m_results.size(); }

private:
    OrderedWindow<T> &m_window;
    std::size_t m_groupSize;
    std::vector<std::pair<std::size_t, T>> m_results;
    bool m_holdsAwaited = false;
};

} // namespace batch
