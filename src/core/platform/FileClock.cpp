/*
 * Reads and waits on the coarse wall clock, unless a caller has set functions that take its place.
 */
#include "platform/FileClock.h"

#include <cerrno>

#include <time.h>

namespace platform {

qint64 FileClock::now() const
{
    if (nowNs)
        return nowNs();
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void FileClock::sleep(qint64 ns) const
{
    if (sleepNs) {
        sleepNs(ns);
        return;
    }
    timespec wait { time_t(ns / 1000000000), long(ns % 1000000000) };
    // nanosleep writes the time left back into wait, so an interrupted sleep only resumes the
    // rest; 1.5e9 ns starts as {1, 500000000}.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

} // namespace platform
