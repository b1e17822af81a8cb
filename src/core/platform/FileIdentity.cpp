/*
 * Turns stat results into a FileIdentity, and reports a path that does not exist as kind Missing
 * instead of as a failure.
 */
#include "platform/FileIdentity.h"

#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include <cerrno>

#include <sys/stat.h>

namespace platform {

FileKind kindOfMode(unsigned mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISLNK(mode))
        return FileKind::SymbolicLink;
    return FileKind::Other;
}

FileIdentity identityFromStat(const struct stat &st)
{
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Both times are nanoseconds since the epoch, so they compare exactly in sameState.
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.kind = kindOfMode(st.st_mode);
    return id;
}

Result<FileIdentity> identityOf(const QString &path, Links links)
{
    if (path.isEmpty())
        return FileIdentity {};
    const PathBytes bytes(path);
    struct stat st
    {
    };
    const int rc = links == Links::Follow ? ::stat(bytes.data(), &st) : ::lstat(bytes.data(), &st);
    if (rc != 0) {
        // A missing entry or a missing folder on the way to it counts as Missing; any other errno
        // becomes a Failure.
        if (errno == ENOENT || errno == ENOTDIR)
            return FileIdentity {};
        return failureFromErrno(errno);
    }
    return identityFromStat(st);
}

} // namespace platform
