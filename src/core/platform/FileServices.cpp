#include "platform/FileServices.h"

#include "platform/VbError.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

[[noreturn]] void refuseNonRegular()
{
    raiseError(PathAccess, QStringLiteral("no es un archivo común (carpeta, tubería, socket o dispositivo)"));
}

} // namespace

#ifdef Q_OS_UNIX

std::unique_ptr<QFile> openRegularFile(const QString &path, OpenAccess access)
{
    if (path.isEmpty())
        throw VbError(FileNotFound);
    const int mode = access == OpenAccess::Read ? O_RDONLY : O_RDWR;
    // O_NONBLOCK so that opening a named pipe returns at once; cleared again for the reads.
    const int fd = ::open(QFile::encodeName(path).constData(), mode | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw errorFromErrno(errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuseNonRegular();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    auto file = std::make_unique<QFile>();
    const auto qtMode
        = (access == OpenAccess::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::Unbuffered;
    if (!file->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raiseError(PathAccess, file->errorString());
    }
    return file;
}

qint64 FileLen(const QString &path)
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw errorFromErrno(path.isEmpty() ? ENOENT : errno);
    return static_cast<qint64>(st.st_size);
}

void Name(const QString &oldPath, const QString &newPath)
{
    const QByteArray from = QFile::encodeName(oldPath);
    const QByteArray to = QFile::encodeName(newPath);
    if (from.isEmpty() || to.isEmpty())
        throw VbError(FileNotFound);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throw errorFromErrno(errno);
    // A file system without an atomic no-replace rename: a hard link fails on a taken name too.
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return;
        const int err = errno;
        ::unlink(to.constData());
        throw errorFromErrno(err);
    }
    if (errno != EPERM && errno != EXDEV && errno != ENOSYS)
        throw errorFromErrno(errno);
    struct stat st
    {
    };
    if (::lstat(to.constData(), &st) == 0)
        throw VbError(FileExists);
    if (::rename(from.constData(), to.constData()) != 0)
        throw errorFromErrno(errno);
}

#else

std::unique_ptr<QFile> openRegularFile(const QString &path, OpenAccess access)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw VbError(FileNotFound);
    if (!info.isFile())
        refuseNonRegular();
    auto file = std::make_unique<QFile>(path);
    const auto qtMode = (access == OpenAccess::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite)
        | QIODevice::ExistingOnly | QIODevice::Unbuffered;
    if (!file->open(qtMode))
        raiseError(file->error() == QFileDevice::PermissionsError ? PermissionDenied : PathAccess,
            file->errorString());
    return file;
}

qint64 FileLen(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw VbError(FileNotFound);
    return info.size();
}

void Name(const QString &oldPath, const QString &newPath)
{
    if (!QFileInfo::exists(oldPath))
        throw VbError(FileNotFound);
    if (QFileInfo::exists(newPath))
        throw VbError(FileExists);
    QFile file(oldPath);
    if (!file.rename(newPath))
        raiseError(PathAccess, file.errorString());
}

#endif

FileServices &FileServices::process()
{
    static FileServices table;
    return table;
}

void FileServices::checkNumber(int number)
{
    if (number < 1 || number > MaxFileNumber)
        throw VbError(BadFileName);
}

int FileServices::FreeFile() const
{
    for (int n = 1; n <= MaxFileNumber; ++n) {
        if (!m_files[n])
            return n;
    }
    throw VbError(TooManyFiles);
}

void FileServices::Open(int number, const QString &path, OpenAccess access)
{
    checkNumber(number);
    if (m_files[number])
        throw VbError(FileAlreadyOpen);
    m_files[number] = openRegularFile(path, access);
    m_lastOpened = number;
    ++m_opens;
}

void FileServices::Close(int number)
{
    if (number >= 1 && number <= MaxFileNumber)
        m_files[number].reset();
}

bool FileServices::isOpen(int number) const
{
    return number >= 1 && number <= MaxFileNumber && m_files[number];
}

int FileServices::openFileCount() const
{
    int count = 0;
    for (const auto &file : m_files)
        count += file ? 1 : 0;
    return count;
}

QFile &FileServices::device(int number)
{
    checkNumber(number);
    if (!m_files[number])
        throw VbError(BadFileName);
    return *m_files[number];
}

} // namespace platform
