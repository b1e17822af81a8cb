#pragma once

#include <QtGlobal>

#include <functional>

namespace platform {

// The clock that the file system stamps change times with (the kernel's coarse wall clock), and a way
// to wait on it. A file whose change time is not clearly older than the moment its read starts may
// still be written within that same tick without its times moving, so opens wait the tick out.
// Handed to the opens that wait: a default one is the real clock, and tests hand in a stand-in.
struct FileClock
{
    std::function<qint64()> nowNs; // empty: the kernel's coarse wall clock
    std::function<void(qint64 ns)> sleepNs; // empty: the thread sleeps

    [[nodiscard]] qint64 now() const;
    void sleep(qint64 ns) const;
};

} // namespace platform
