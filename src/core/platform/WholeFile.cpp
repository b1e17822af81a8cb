#include "platform/WholeFile.h"

#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Status replaceWholeFile(const QString &path, const QByteArray &content, const WriteCall &write)
{
    QByteArray target = encodePath(path);
    if (target.isEmpty() || target.contains('\0'))
        return failureFromErrno(ENOENT);
    // Saved through a link, the file it names takes the content; the link stays a link.
    struct stat entry
    {
    };
    if (::lstat(target.constData(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(target.constData(), resolved))
            return failureFromErrno(errno);
        target = QByteArray(resolved);
    }
    const qsizetype cut = target.lastIndexOf('/');
    const QByteArray folder = cut < 0 ? QByteArray(".") : cut == 0 ? QByteArray("/") : target.left(cut);
    struct stat old
    {
    };
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode))
        return failureFromErrno(EISDIR);
    // A short name of its own, so that a long list name still leaves room; hidden, so no walk takes it.
    QByteArray temporary = folder + "/.marbeto-lista-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failureFromErrno(errno);
    const auto fail = [&](int err) -> Status {
        ::close(fd);
        ::unlink(temporary.constData());
        return failureFromErrno(err);
    };
    if (existed && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(errno);
    if (existed && ::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0))
        (void)!::fchown(fd, old.st_uid, old.st_gid); // root saving someone's list keeps it theirs
    const char *data = content.constData();
    std::size_t left = std::size_t(content.size());
    while (left > 0) {
        const long wrote = write ? write(fd, data, left) : long(::write(fd, data, left));
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that takes nothing and says nothing is as good as a full disk.
        if (wrote <= 0)
            return fail(wrote < 0 ? errno : ENOSPC);
        data += wrote;
        left -= std::size_t(wrote);
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.constData());
        return failureFromErrno(err);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temporary.constData());
        return failureFromErrno(err);
    }
    // The rename itself reaches the disk with its folder.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return std::nullopt;
}

} // namespace platform
