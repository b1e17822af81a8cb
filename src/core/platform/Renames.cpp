#include "platform/Renames.h"

#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include <QScopeGuard>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Renames `from` to `to` relative to the folders given (AT_FDCWD: by path), never replacing.
Status renameNoReplaceAt(int fromDir, const char *from, int toDir, const char *to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS)
        return failureFromErrno(errno);
    // A file system without an atomic no-replace rename: a hard link fails on a taken name too.
    if (::linkat(fromDir, from, toDir, to, 0) == 0) {
        if (::unlinkat(fromDir, from, 0) == 0)
            return std::nullopt;
        const int err = errno;
        ::unlinkat(toDir, to, 0);
        return failureFromErrno(err);
    }
    if (errno != EPERM && errno != EXDEV && errno != ENOSYS)
        return failureFromErrno(errno);
    struct stat st
    {
    };
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return failureFromErrno(EEXIST);
    if (::renameat(fromDir, from, toDir, to) != 0)
        return failureFromErrno(errno);
    return std::nullopt;
}

} // namespace

Status renameNoReplace(
    const QString &fromPath, const QString &toPath, const Below *below, const FileIdentity *expected)
{
    if (!below || !*below) {
        const QByteArray from = encodePath(fromPath);
        const QByteArray to = encodePath(toPath);
        if (from.isEmpty() || to.isEmpty())
            return failureFromErrno(ENOENT);
        if (expected) {
            const auto now = identityOf(fromPath, Links::DoNotFollow);
            if (!now)
                return now.failure();
            if (now->kind == FileKind::Missing)
                return failureFromErrno(ENOENT);
            if (!now->sameState(*expected))
                return changedAfterReading();
        }
        return renameNoReplaceAt(AT_FDCWD, from.constData(), AT_FDCWD, to.constData());
    }
    // The entry is looked at and renamed through one descriptor of its folder, opened down from the
    // root: whatever is swapped on the way, the rename stays in the folder that was looked at.
    const QByteArray relative = relativeBytes(*below, fromPath);
    const qsizetype slash = relative.lastIndexOf('/');
    const QByteArray name = relative.mid(slash + 1);
    const QByteArray newName = encodePath(toPath.mid(toPath.lastIndexOf(u'/') + 1));
    if (name.isEmpty() || newName.isEmpty())
        return failureFromErrno(ENOENT);
    int folder = below->root->descriptor();
    int owned = -1;
    if (slash > 0) {
        owned = openBeneath(folder, relative.left(slash), O_PATH | O_DIRECTORY);
        if (owned < 0)
            return failureFromErrno(-owned);
        folder = owned;
    }
    const auto closeFolder = qScopeGuard([owned] {
        if (owned >= 0)
            ::close(owned);
    });
    if (expected) {
        struct stat st
        {
        };
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return failureFromErrno(errno);
        if (!identityFromStat(st).sameState(*expected))
            return changedAfterReading();
    }
    return renameNoReplaceAt(folder, name.constData(), folder, newName.constData());
}

} // namespace platform
