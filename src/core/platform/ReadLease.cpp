#include "platform/ReadLease.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// The signal a lease break comes with: a real-time one, so that it carries the descriptor.
int leaseSignal()
{
    return SIGRTMIN + 2;
}

// Leases broken, by descriptor, as the handler found them. A descriptor past the table is asked about.
constexpr int Recorded = 1 << 16;
std::array<std::atomic<std::uint8_t>, Recorded> brokenLeases {};

void giveLeaseBack(int, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    const int fd = info->si_fd;
    // A break of a lease already given up (its descriptor closed and opened again) leaves a read lease
    // alone: one being broken reads as what it is being broken to.
    if (fd >= 0 && ::fcntl(fd, F_GETLEASE) != F_RDLCK) {
        if (fd < Recorded)
            brokenLeases[std::size_t(fd)].store(1, std::memory_order_release);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    errno = savedErrno;
}

bool installHandler()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = giveLeaseBack;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(leaseSignal(), &action, nullptr) == 0;
}

bool handlerInstalled()
{
    static const bool installed = installHandler();
    return installed;
}

// The file system type of `fd`, remembered for the last device each thread asked about, for a second
// at most: a walk meets thousands of files of one device, and a device number names the same mounted
// file system only while it stays mounted.
long fileSystemType(int fd, quint64 device)
{
    struct Known
    {
        quint64 device = 0;
        long type = 0;
        qint64 untilNs = 0;
    };
    thread_local Known known;
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (known.untilNs > nowNs && known.device == device)
        return known.type;
    struct statfs fs
    {
    };
    if (::fstatfs(fd, &fs) != 0)
        return 0;
    known = { device, long(fs.f_type), nowNs + 1000000000 };
    return long(fs.f_type);
}

template <std::size_t N> bool isOneOf(long type, const std::array<std::uint32_t, N> &types)
{
    return std::find(types.begin(), types.end(), std::uint32_t(type)) != types.end();
}

// File systems that grant a lease without knowing of writers elsewhere: FUSE, NFS, SMB and CIFS.
constexpr std::array<std::uint32_t, 5> BlindLeases { 0x65735546, 0x6969, 0x517B, 0xFF534D42, 0xFE534D42 };

// procfs, sysfs, debugfs, tracefs, securityfs, configfs, cgroup, cgroup2, efivarfs, pstore.
constexpr std::array<std::uint32_t, 10> MadeUpSizes { 0x9fa0, 0x62656572, 0x64626720, 0x74726163, 0x73636673,
    0x62656570, 0x27e0eb, 0x63677270, 0xde5e81e4, 0x6165676C };

} // namespace

LeaseTaken takeReadLease(int fd, quint64 device)
{
    if (isOneOf(fileSystemType(fd, device), BlindLeases) || !handlerInstalled())
        return LeaseTaken::Unavailable;
    if (::fcntl(fd, F_SETSIG, leaseSignal()) != 0)
        return LeaseTaken::Unavailable;
    if (fd < Recorded)
        brokenLeases[std::size_t(fd)].store(0, std::memory_order_relaxed);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        return LeaseTaken::Held;
    // EACCES (another owner's file, without CAP_LEASE), EINVAL (a file system without leases): the
    // times are all there is.
    return errno == EAGAIN ? LeaseTaken::Writers : LeaseTaken::Unavailable;
}

bool leaseBroken(int fd, bool askKernel)
{
    if (fd < Recorded && brokenLeases[std::size_t(fd)].load(std::memory_order_acquire) != 0)
        return true;
    return (askKernel || fd >= Recorded) && ::fcntl(fd, F_GETLEASE) != F_RDLCK;
}

bool sizesMeanNothing(int fd, quint64 device)
{
    return isOneOf(fileSystemType(fd, device), MadeUpSizes);
}

} // namespace platform
