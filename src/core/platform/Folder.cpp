/*
 * Opens folders as held descriptors and reaches files beneath them without resolving their paths
 * again. openBeneath opens a path relative to such a descriptor: openat2 refuses links and escapes
 * in one call, and a step-by-step openat walk refuses them itself where that call is unavailable.
 * The Folder methods wrap open, openat and fstatat, turning errno into a Failure.
 */
#include "platform/Folder.h"

#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// Drops the first `from` characters before encoding: "/r/a/b.txt" with from 3 gives "a/b.txt".
QByteArray relativeBytes(const Below &below, const QString &path)
{
    return encodePath(path.mid(below.from));
}

// openat2 does it in one call; where the kernel lacks it, one openat a step, each refusing a link.
int openBeneath(int root, const QByteArray &relative, int flags)
{
    if (relative.isEmpty())
        return -ENOENT;
    open_how how {};
    how.flags = quint64(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // Up to 8 tries; when all of them are raced, control falls through to the step walk.
    for (int tries = 0; tries < 8; ++tries) {
        const long fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof how);
        if (fd >= 0)
            return int(fd);
        if (errno == EAGAIN || errno == EINTR)
            continue; // a rename elsewhere in the tree raced the lookup
        // Only ENOSYS or EPERM lead to the step walk; any other errno is final.
        if (errno != ENOSYS && errno != EPERM)
            return -errno;
        break;
    }
    const QList<QByteArray> steps = relative.split('/');
    int at = root;
    int owned = -1;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QByteArray &step = steps.at(i);
        const bool last = i + 1 == steps.size();
        // ".." could climb out of the root, so it is refused rather than followed.
        if (step == "..") {
            if (owned >= 0)
                ::close(owned);
            return -EXDEV;
        }
        // Empty steps, from "//" or a leading slash, are skipped, as is "." anywhere but last.
        if (step.isEmpty() || (step == "." && !last))
            continue;
        const int next = ::openat(at, step.constData(),
            last ? flags | O_NOFOLLOW | O_CLOEXEC : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close(), which may overwrite errno.
        const int err = errno;
        if (owned >= 0)
            ::close(owned);
        if (next < 0)
            return -err;
        if (last)
            return next;
        // The caller's root is never closed here; only descriptors this walk opened are.
        at = owned = next;
    }
    if (owned >= 0)
        ::close(owned);
    // Reached when the last step is empty, as in "a/".
    return -ENOENT;
}

Result<std::shared_ptr<const Folder>> Folder::open(const QString &path)
{
    const int fd = ::open(PathBytes(path).data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failureFromErrno(errno);
    return std::shared_ptr<const Folder>(std::make_shared<Folder>(fd));
}

Result<std::shared_ptr<const Folder>> Folder::openEntry(const Folder &parent, const QByteArray &name)
{
    const int fd = ::openat(parent.m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failureFromErrno(errno);
    return std::shared_ptr<const Folder>(std::make_shared<Folder>(fd));
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<FileIdentity> Folder::entryIdentity(const QByteArray &name, Links links) const
{
    struct stat st
    {
    };
    if (::fstatat(m_fd, name.constData(), &st, links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing entry or a non-folder on the way counts as Missing, not as a failure.
        if (errno == ENOENT || errno == ENOTDIR)
            return FileIdentity {};
        return failureFromErrno(errno);
    }
    return identityFromStat(st);
}

Result<FileIdentity> Folder::identity() const
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        return failureFromErrno(errno);
    return identityFromStat(st);
}

} // namespace platform
