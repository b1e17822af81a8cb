#pragma once

#include "platform/OpenedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Many reads in flight at once through one io_uring ring, so that a cold disk is handed dozens of
// requests to order instead of one per thread, and files already in memory are read with one system
// call for a whole group. Used by one thread at a time.
//
// Not every system allows a ring (an old kernel, kernel.io_uring_disabled, a seccomp filter, a build
// without liburing): create() then gives nothing and callers read with plain calls, with the same
// results. A caller that wants the plain calls (tests, measurements) does not create a ring.
class ReadRing
{
public:
    struct Completion
    {
        std::uint64_t tag = 0;
        std::ptrdiff_t result = 0; // bytes read, or the negative errno
    };

    [[nodiscard]] static std::unique_ptr<ReadRing> create(unsigned depth);
    // Waits for the reads still in flight: their buffers may be freed once it returns.
    ~ReadRing();
    ReadRing(const ReadRing &) = delete;
    ReadRing &operator=(const ReadRing &) = delete;

    [[nodiscard]] unsigned depth() const { return m_depth; }
    // Reads queued or sent and not yet collected.
    [[nodiscard]] unsigned inFlight() const { return m_inFlight; }
    // Whether the ring stopped taking reads (the kernel refused a submit); those reads came back with
    // its error.
    [[nodiscard]] bool refused() const { return m_refused; }

    // Queues a read of up to `length` bytes at `offset` of `file` into `into`, which must stay valid
    // until its completion is collected (or the ring is destroyed). False when the ring is full.
    [[nodiscard]] bool queueRead(
        const OpenedFile &file, std::byte *into, std::size_t length, qint64 offset, std::uint64_t tag);

    // Sends what was queued and appends the completions there are; when `wait` and none is there yet
    // but reads are in flight, waits for at least one.
    void collect(std::vector<Completion> &into, bool wait);

    // Waits for every read in flight and drops their completions.
    void drain();

    struct State;

private:
    ReadRing(std::unique_ptr<State> state, unsigned depth);
    std::unique_ptr<State> m_state;
    unsigned m_depth = 0;
    unsigned m_inFlight = 0;
    bool m_refused = false; // a submit failed: no more reads go through this ring
};

} // namespace platform
