#include "platform/OpenedFile.h"

#include "platform/RawPath.h"
#include "platform/ReadLease.h"
#include "platform/SystemErrors.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qint64 Second = 1000000000;
constexpr off_t SmallFile = 1 << 20;

// How coarse this change time may be: whole seconds (2 on FAT) when it has no fraction, else as
// fine as the clock.
qint64 stampGranularity(qint64 changedNs)
{
    return changedNs % Second == 0 ? 2 * Second : 1;
}

// Whether a write after `nowNs` is bound to move a change time of `changedNs`.
bool clearlyBefore(qint64 changedNs, qint64 nowNs)
{
    const qint64 granularity = stampGranularity(changedNs);
    return changedNs < nowNs - nowNs % granularity;
}

ReadHook &readHook()
{
    static ReadHook hook;
    return hook;
}

// Opens the file the way its place asks: below a walk's root, or by its path.
int openDescriptor(const QString &path, const Below *below, int flags)
{
    if (below && *below)
        return openBeneath(below->root->descriptor(), relativeBytes(*below, path), flags);
    const int fd = ::open(PathBytes(path).data(), flags | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}

} // namespace

void setReadHook(ReadHook hook)
{
    readHook() = std::move(hook);
}

void afterRead(const OpenedFile &file, qint64 readSoFar)
{
    if (readHook())
        readHook()(file, readSoFar);
}

Result<std::unique_ptr<OpenedFile>> OpenedFile::open(const QString &path, Access access,
    const FileIdentity *lookedAt, const Below *below, const FileClock &clock)
{
    // Below a root the path is not looked at: the open itself refuses links, and what it opened is
    // looked at through its descriptor.
    const bool beneath = below && *below;
    FileIdentity unseen;
    unseen.kind = FileKind::Regular;
    const Result<FileIdentity> before = lookedAt && lookedAt->kind == FileKind::Regular
        ? Result<FileIdentity>(*lookedAt)
        : beneath ? Result<FileIdentity>(unseen)
                  : identityOf(path, Links::Follow);
    if (!before)
        return before.failure();
    if (before->kind == FileKind::Missing)
        return failureFromErrno(ENOENT);
    if (before->kind != FileKind::Regular)
        return notRegularFile();

    const int mode = access == Access::Read ? O_RDONLY : O_RDWR;
    // O_NONBLOCK and O_NOCTTY in case the entry was swapped for a pipe or a device since it was looked at.
    const int fd = openDescriptor(path, below, mode | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failureFromErrno(-fd);
    struct stat st
    {
    };
    // The state the read is checked against must be one that any later write will move: a change
    // time in the very tick of this look could be shared by a write a moment later. Such a file is
    // looked at again once the tick is over; one that is still being written is not read.
    constexpr int Looks = 3;
    for (int look = 0;; ++look) {
        const qint64 startNs = clock.now();
        const bool identified = before->device != 0 || before->inode != 0;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
            || (identified && !identityFromStat(st).sameFile(before.value()))) {
            ::close(fd);
            return notRegularFile();
        }
        const qint64 changedNs = identityFromStat(st).changedNs;
        if (clearlyBefore(changedNs, startNs))
            break;
        if (look + 1 == Looks) {
            ::close(fd);
            return keepsChanging();
        }
        // A tick of the coarse clock is a few milliseconds; whole-second stamps take up to two seconds.
        const qint64 step = stampGranularity(changedNs) == 1 ? 1000000 : 10000000;
        for (int waits = 0; waits < 300 && !clearlyBefore(changedNs, clock.now()); ++waits)
            clock.sleep(step);
    }
    // Reads of a regular file do not heed O_NONBLOCK, but a file system of its own may: a file larger
    // than a read or two goes back to blocking reads, and is read ahead as a stream. A small file is
    // read at once; either call would only cost its time.
    if (st.st_size > SmallFile) {
        ::fcntl(fd, F_SETFL, 0);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    std::unique_ptr<OpenedFile> file(new OpenedFile);
    file->m_fd = fd;
    file->m_access = access;
    file->m_atOpen = identityFromStat(st);
    if (beneath)
        file->m_below = *below;
    return file;
}

OpenedFile::~OpenedFile()
{
    if (!m_qtOwnsHandle && m_fd >= 0)
        ::close(m_fd);
}

QFile &OpenedFile::device()
{
    if (!m_qtTried) {
        m_qtTried = true;
        const auto qtMode
            = (m_access == Access::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::Unbuffered;
        // A failure leaves the device closed; its reads then fail with Qt's reason.
        m_file = std::make_unique<QFile>();
        m_qtOwnsHandle = m_file->open(m_fd, qtMode, QFileDevice::AutoCloseHandle);
    }
    return *m_file;
}

std::ptrdiff_t OpenedFile::readAt(char *into, std::size_t max, qint64 offset) const
{
    ssize_t got = 0;
    do {
        got = ::pread(m_fd, into, max, off_t(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return -std::ptrdiff_t(errno);
    if (got > 0 && readHook())
        readHook()(*this, offset + got);
    return std::ptrdiff_t(got);
}

void OpenedFile::willNeed(qint64 offset, qint64 length) const
{
    ::posix_fadvise(m_fd, off_t(offset), off_t(length), POSIX_FADV_WILLNEED);
}

Result<FileIdentity> OpenedFile::identityNow() const
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        return failureFromErrno(errno);
    return identityFromStat(st);
}

Status OpenedFile::checkUnchanged(const QString &path) const
{
    if (auto broken = leaseKept(true))
        return broken;
    const auto now = identityNow();
    if (!now)
        return now.failure();
    if (!now->sameState(m_atOpen))
        return changedAfterReading();
    if (m_below)
        return std::nullopt;
    const auto atPath = identityOf(path, Links::DoNotFollow);
    if (!atPath)
        return atPath.failure();
    if (atPath->kind == FileKind::Missing)
        return failureFromErrno(ENOENT);
    if (!atPath->sameState(m_atOpen))
        return changedAfterReading();
    return std::nullopt;
}

Status OpenedFile::takeReadLease()
{
    switch (platform::takeReadLease(m_fd, m_atOpen.device)) {
    case LeaseTaken::Held:
        m_leased = true;
        return std::nullopt;
    case LeaseTaken::Writers:
        return openForWriting();
    case LeaseTaken::Unavailable:
        break;
    }
    return std::nullopt;
}

Status OpenedFile::leaseKept(bool askKernel) const
{
    if (m_leased && leaseBroken(m_fd, askKernel))
        return openedForWritingWhileReading();
    return std::nullopt;
}

bool OpenedFile::sizeMeansNothing() const
{
    return platform::sizesMeanNothing(m_fd, m_atOpen.device);
}

} // namespace platform
