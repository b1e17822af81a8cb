#pragma once

#include <QtGlobal>

// Read leases: the kernel's word that no one has a file open for writing, kept until someone opens it
// so. Times cannot tell a write that began before the first look at a file; a lease can.
namespace platform {

enum class LeaseTaken {
    Held, // no one writes the file now; a writer's open breaks the lease, and leaseBroken() says so
    Writers, // someone (this process too) has the file open for writing
    Unavailable, // no lease here (a file of another owner, /proc, a network or FUSE file system)
};

// Takes a read lease on `fd`, a file of the device `device` opened for reading only. Installs, the first
// time, the handler that gives a lease back as soon as a writer asks for it, so that the writer waits no
// longer than it must.
[[nodiscard]] LeaseTaken takeReadLease(int fd, quint64 device);

// Whether the lease taken on `fd` was broken since: someone opened the file for writing. `askKernel`
// also sees a break whose signal has not been handled yet (one more system call); without it, what the
// handler recorded. A writer can write only once the handler gave the lease back, so the record is
// enough to tell whether the bytes read were the file's.
[[nodiscard]] bool leaseBroken(int fd, bool askKernel);

// Whether the file system of `fd` (on `device`) makes its files up as they are read, so that their
// sizes mean nothing (/proc, /sys and the like).
[[nodiscard]] bool sizesMeanNothing(int fd, quint64 device);

} // namespace platform
