#include "platform/FileSystem.h"

#include "platform/RawPath.h"
#include "platform/ReadLease.h"
#include "platform/VbError.h"

#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISLNK(mode))
        return FileKind::SymbolicLink;
    return FileKind::Other;
}

FileIdentity identityFrom(const struct stat &st)
{
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.kind = kindOf(st.st_mode);
    return id;
}

// The windows show these with the reason after their fixed text...
Failure withReason(int number, const QString &reason)
{
    return { number, errorDescription(number) + QStringLiteral(": ") + reason, reason };
}

// ...and these with their fixed text alone, which is all the legacy error ever said.
Failure reasonApart(int number, const QString &reason)
{
    return { number, errorDescription(number), reason };
}

FileClock &fileClock()
{
    static FileClock clock;
    return clock;
}

qint64 fileClockNow()
{
    if (fileClock().nowNs)
        return fileClock().nowNs();
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void fileClockSleep(qint64 ns)
{
    if (fileClock().sleepNs) {
        fileClock().sleepNs(ns);
        return;
    }
    timespec wait { time_t(ns / 1000000000), long(ns % 1000000000) };
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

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

Failure notRegular()
{
    return withReason(
        PathAccess, QStringLiteral("no es un archivo común (carpeta, tubería, socket o dispositivo)"));
}

// The part of `path` below the root, as bytes.
QByteArray relativeBytes(const Below &below, const QString &path)
{
    return encodePath(path.mid(below.from));
}

// Opens `relative` down from `root` without passing through a link or leaving the root: the
// descriptor, or the negative errno. openat2 does it in one call; where the kernel lacks it, one
// openat a step, each refusing a link.
int openBeneath(int root, const QByteArray &relative, int flags)
{
    if (relative.isEmpty())
        return -ENOENT;
    open_how how {};
    how.flags = quint64(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (int tries = 0; tries < 8; ++tries) {
        const long fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof how);
        if (fd >= 0)
            return int(fd);
        if (errno == EAGAIN || errno == EINTR)
            continue; // a rename elsewhere in the tree raced the lookup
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
        if (step == "..") {
            if (owned >= 0)
                ::close(owned);
            return -EXDEV;
        }
        if (step.isEmpty() || (step == "." && !last))
            continue;
        const int next = ::openat(at, step.constData(),
            last ? flags | O_NOFOLLOW | O_CLOEXEC : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        if (owned >= 0)
            ::close(owned);
        if (next < 0)
            return -err;
        if (last)
            return next;
        at = owned = next;
    }
    if (owned >= 0)
        ::close(owned);
    return -ENOENT;
}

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

Failure failureFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return reasonApart(FileNotFound, QStringLiteral("no existe el archivo o la carpeta"));
    case ENOTDIR:
        return reasonApart(FileNotFound, QStringLiteral("una parte de la ruta no es una carpeta"));
    case EACCES:
        return reasonApart(PermissionDenied, QStringLiteral("permiso denegado"));
    case EPERM:
        return reasonApart(PermissionDenied, QStringLiteral("operación no permitida"));
    case EROFS:
        return withReason(PermissionDenied, QStringLiteral("el sistema de archivos es de solo lectura"));
    case ETXTBSY:
        return withReason(
            PermissionDenied, QStringLiteral("el archivo es un programa que se está ejecutando"));
    case ENAMETOOLONG:
        return reasonApart(BadFileName, QStringLiteral("el nombre es demasiado largo"));
    case EMFILE:
    case ENFILE:
        return withReason(TooManyFiles, QStringLiteral("hay demasiados archivos abiertos"));
    case EEXIST:
        return reasonApart(FileExists, QStringLiteral("el archivo ya existe"));
    case ENOTEMPTY:
        return reasonApart(FileExists, QStringLiteral("la carpeta no está vacía"));
    case ENOMEM:
        return reasonApart(OutOfMemory, QStringLiteral("no hay memoria suficiente"));
    case EISDIR:
        return withReason(PathAccess, QStringLiteral("es una carpeta, no un archivo"));
    case ENXIO:
        return withReason(PathAccess, QStringLiteral("no hay dispositivo ni programa al otro lado"));
    case ELOOP:
        return withReason(PathAccess, QStringLiteral("demasiados enlaces simbólicos seguidos"));
    case ENOSPC:
        return withReason(PathAccess, QStringLiteral("no queda espacio en el disco"));
    case EDQUOT:
        return withReason(PathAccess, QStringLiteral("se agotó la cuota de disco"));
    case EXDEV:
        return withReason(PathAccess, QStringLiteral("el destino está en otro sistema de archivos"));
    case EBUSY:
        return withReason(PathAccess, QStringLiteral("el archivo o el dispositivo está ocupado"));
    case EIO:
        return withReason(PathAccess, QStringLiteral("error de lectura o escritura en el dispositivo"));
    case EINVAL:
        return withReason(PathAccess, QStringLiteral("argumento no válido"));
    case EFBIG:
    case EOVERFLOW:
        return withReason(PathAccess, QStringLiteral("el archivo es demasiado grande"));
    case ESTALE:
        return withReason(PathAccess, QStringLiteral("el archivo de red ya no es válido"));
    case EAGAIN:
        return withReason(PathAccess, QStringLiteral("el recurso no está disponible por ahora"));
    case EINTR:
        return withReason(PathAccess, QStringLiteral("la operación fue interrumpida"));
    case ENODEV:
        return withReason(PathAccess, QStringLiteral("no existe el dispositivo"));
    case EPIPE:
        return withReason(PathAccess, QStringLiteral("la tubería se cerró del otro lado"));
    case EOPNOTSUPP:
        return withReason(PathAccess, QStringLiteral("el sistema de archivos no admite la operación"));
    case EMLINK:
        return withReason(PathAccess, QStringLiteral("demasiados enlaces"));
    default:
        return withReason(PathAccess, QStringLiteral("error del sistema número %1").arg(err));
    }
}

Failure changedWhileReading()
{
    return withReason(PathAccess, QStringLiteral("el archivo cambió mientras se leía"));
}

Failure changedAfterReading()
{
    return withReason(PathAccess, QStringLiteral("el archivo cambió después de leerlo"));
}

Failure openForWriting()
{
    return withReason(PathAccess, QStringLiteral("otro programa lo tiene abierto para escribir"));
}

Failure openedForWritingWhileReading()
{
    return withReason(PathAccess, QStringLiteral("otro programa lo abrió para escribir mientras se leía"));
}

namespace {

ReadHook &readHook()
{
    static ReadHook hook;
    return hook;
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

Failure notRegularFile()
{
    return notRegular();
}

Failure keepsChanging()
{
    return withReason(PathAccess, QStringLiteral("el archivo está cambiando"));
}

void setFileClock(FileClock clock)
{
    fileClock() = std::move(clock);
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
        if (errno == ENOENT || errno == ENOTDIR)
            return FileIdentity {};
        return failureFromErrno(errno);
    }
    return identityFrom(st);
}

Result<FileIdentity> Folder::identity() const
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        return failureFromErrno(errno);
    return identityFrom(st);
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
        if (errno == ENOENT || errno == ENOTDIR)
            return FileIdentity {};
        return failureFromErrno(errno);
    }
    return identityFrom(st);
}

namespace {

// Opens the file the way its place asks: below a walk's root, or by its path.
int openDescriptor(const QString &path, const Below *below, int flags)
{
    if (below && *below)
        return openBeneath(below->root->descriptor(), relativeBytes(*below, path), flags);
    const int fd = ::open(PathBytes(path).data(), flags | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}

} // namespace

Result<std::unique_ptr<OpenedFile>> OpenedFile::open(
    const QString &path, Access access, const FileIdentity *lookedAt, const Below *below)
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
        return notRegular();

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
        const qint64 startNs = fileClockNow();
        const bool identified = before->device != 0 || before->inode != 0;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
            || (identified && !identityFrom(st).sameFile(before.value()))) {
            ::close(fd);
            return notRegular();
        }
        const qint64 changedNs = identityFrom(st).changedNs;
        if (clearlyBefore(changedNs, startNs))
            break;
        if (look + 1 == Looks) {
            ::close(fd);
            return keepsChanging();
        }
        // A tick of the coarse clock is a few milliseconds; whole-second stamps take up to two seconds.
        const qint64 step = stampGranularity(changedNs) == 1 ? 1000000 : 10000000;
        for (int waits = 0; waits < 300 && !clearlyBefore(changedNs, fileClockNow()); ++waits)
            fileClockSleep(step);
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
    file->m_atOpen = identityFrom(st);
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
    return identityFrom(st);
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
        if (!identityFrom(st).sameState(*expected))
            return changedAfterReading();
    }
    return renameNoReplaceAt(folder, name.constData(), folder, newName.constData());
}

namespace {

// Sorts entries [first, last), whose names share their first `depth` bytes, in the order of their
// bytes. A folder can hold hundreds of thousands of names and the walk waits for the sort, so this is
// a radix sort, one byte a pass from the eighth after `depth` back to the first, a byte past a name's
// end counting as 0: no name holds NUL, so a name that is the start of another comes first. Names that
// share those eight bytes and go on are then sorted again from eight bytes further. `spare` is room.
template <typename Entry>
void sortByName(Entry *first, Entry *last, const char *names, unsigned depth, std::vector<Entry> &spare)
{
    const auto n = std::size_t(last - first);
    const auto byte = [names](const Entry &e, unsigned at) {
        return at < e.length ? static_cast<unsigned char>(names[e.offset + at]) : 0u;
    };
    if (n < 32) {
        const auto rest = [&](const Entry &e) {
            const unsigned from = std::min<unsigned>(depth, e.length);
            return std::string_view(names + e.offset + from, e.length - from);
        };
        std::sort(first, last, [&](const Entry &a, const Entry &b) { return rest(a) < rest(b); });
        return;
    }
    constexpr unsigned Width = 8;
    std::array<std::array<std::size_t, 256>, Width> counts {};
    for (const Entry *e = first; e != last; ++e)
        for (unsigned k = 0; k < Width; ++k)
            ++counts[k][byte(*e, depth + k)];
    spare.resize(n);
    Entry *from = first;
    Entry *to = spare.data();
    for (unsigned k = Width; k-- > 0;) {
        auto &count = counts[k];
        if (count[byte(*first, depth + k)] == n)
            continue; // the same byte everywhere: nothing to order by
        std::size_t at = 0;
        for (std::size_t &c : count)
            at += std::exchange(c, at);
        for (const Entry *e = from; e != from + n; ++e)
            to[count[byte(*e, depth + k)]++] = *e;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
    // Runs that share all eight bytes: only one name of a run can end within them.
    const auto window = [&](const Entry &e) {
        std::array<unsigned char, Width> bytes {};
        for (unsigned k = 0; k < Width; ++k)
            bytes[k] = static_cast<unsigned char>(byte(e, depth + k));
        return bytes;
    };
    for (Entry *run = first; run != last;) {
        const auto shared = window(*run);
        Entry *end = run + 1;
        while (end != last && window(*end) == shared)
            ++end;
        if (end - run > 1)
            sortByName(run, end, names, depth + Width, spare);
        run = end;
    }
}

} // namespace

class ListingBuilder
{
public:
    // Lists what `dir` holds and closes it.
    static Result<FolderListing> list(DIR *dir, const FileIdentity *leaveOut);
};

Result<FolderListing> listFolderCompact(const QString &folder, const FileIdentity *leaveOut)
{
    const QByteArray folderBytes = encodePath(folder);
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return failureFromErrno(errno);
    return ListingBuilder::list(dir, leaveOut);
}

Result<FolderListing> listFolderCompact(const Folder &folder, const FileIdentity *leaveOut)
{
    // The listing reads through a descriptor of its own, which closedir closes; the folder stays open.
    const int fd = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return failureFromErrno(errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return failureFromErrno(err);
    }
    // A duplicate shares its position with the folder's descriptor, which a listing before may have moved.
    ::rewinddir(dir);
    return ListingBuilder::list(dir, leaveOut);
}

Result<FolderListing> ListingBuilder::list(DIR *dir, const FileIdentity *leaveOut)
{
    FolderListing listing;
    for (;;) {
        // readdir tells its end from an error only by errno, which anything in the loop may have set.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (leaveOut && quint64(entry->d_ino) == leaveOut->inode) {
            // The inode in a listing is a hint; the entry itself says whether it is that file.
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && identityFrom(st).sameFile(*leaveOut))
                continue;
        }
        FileKind kind = FileKind::Other;
        switch (entry->d_type) {
        case DT_REG:
            kind = FileKind::Regular;
            break;
        case DT_DIR:
            kind = FileKind::Folder;
            break;
        case DT_LNK:
            kind = FileKind::SymbolicLink;
            break;
        case DT_UNKNOWN: {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = kindOf(st.st_mode);
            break;
        }
        default:
            break;
        }
        listing.m_entries.push_back({ quint32(listing.m_names.size()), quint8(name.size()), kind });
        listing.m_names.append(name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
        return failureFromErrno(err);
    // Byte order: the same on every machine, whatever the locale.
    const char *names = listing.m_names.constData();
    std::vector<FolderListing::Entry> spare;
    sortByName(
        listing.m_entries.data(), listing.m_entries.data() + listing.m_entries.size(), names, 0, spare);
    // The names laid out again in their order, so that a walk reads them one after the other.
    QByteArray sorted;
    sorted.reserve(listing.m_names.size());
    for (FolderListing::Entry &entry : listing.m_entries) {
        const auto offset = quint32(sorted.size());
        sorted.append(names + entry.offset, entry.length);
        entry.offset = offset;
    }
    listing.m_names = std::move(sorted);
    listing.m_entries.shrink_to_fit();
    return listing;
}

FolderEntry FolderListing::at(std::size_t i) const
{
    FolderEntry entry { {}, m_entries[i].kind };
    appendName(i, entry.name);
    return entry;
}

void FolderListing::appendName(std::size_t i, QString &path) const
{
    const Entry &entry = m_entries[i];
    appendDecodedPath(path, QByteArrayView(m_names.constData() + entry.offset, entry.length));
}

Result<std::vector<FolderEntry>> listFolder(const QString &folder)
{
    auto listing = listFolderCompact(folder);
    if (!listing)
        return listing.failure();
    std::vector<FolderEntry> entries;
    entries.reserve(listing->size());
    for (std::size_t i = 0; i < listing->size(); ++i)
        entries.push_back(listing->at(i));
    return entries;
}

Result<QString> resolveShownPath(const QString &shown)
{
    // Only a component with U+FFFD can stand for bytes that are not UTF-8; the rest is exact already.
    if (!shown.contains(QChar::ReplacementCharacter))
        return shown;
    const QList<QStringView> parts = QStringView(shown).split(u'/');
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            resolved += u'/';
        const QStringView part = parts.at(i);
        if (!part.contains(QChar::ReplacementCharacter)) {
            resolved += part;
            continue;
        }
        const QString folder = resolved.isEmpty() ? QStringLiteral(".") : resolved;
        const auto entries = listFolder(folder);
        if (!entries)
            return entries.failure();
        QString match;
        int matches = 0;
        for (const FolderEntry &entry : entries.value()) {
            if (QString::fromUtf8(encodePath(entry.name)) == part) {
                match = entry.name;
                ++matches;
            }
        }
        if (matches == 0)
            return failureFromErrno(ENOENT);
        if (matches > 1)
            return withReason(PathAccess,
                QStringLiteral("hay %1 archivos que se muestran con el nombre «%2»; no se puede saber cuál "
                               "se eligió. Cambie el nombre de uno de ellos en el administrador de archivos")
                    .arg(matches)
                    .arg(part));
        resolved += match;
    }
    return resolved;
}

Result<QByteArray> readSmallFile(const QString &path)
{
    if (path == QStringLiteral("-")) {
        QByteArray content;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(0, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return failureFromErrno(errno);
            if (got == 0)
                return content;
            content.append(buffer, got);
        }
    }
    auto opened = OpenedFile::open(path, OpenedFile::Access::Read);
    if (!opened)
        return opened.failure();
    QFile &file = opened.value()->device();
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return withReason(PathAccess, file.errorString());
    return content;
}

Result<std::unique_ptr<LineReader>> LineReader::open(const QString &path, Waits waits)
{
    std::unique_ptr<LineReader> reader(new LineReader);
    reader->m_waits = std::move(waits);
    if (path == QStringLiteral("-")) {
        reader->m_fd = 0; // its flags are shared with whoever gave it: waits go through poll()
        return reader;
    }
    const QByteArray bytes = encodePath(path);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return failureFromErrno(ENOENT);
    // Non-blocking, so that a FIFO with no writer does not hold the open: the reads wait in poll(),
    // which can be given up.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failureFromErrno(errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return failureFromErrno(err);
    }
    reader->m_fd = fd;
    reader->m_ownsFd = true;
    reader->m_isFile = S_ISREG(st.st_mode);
    return reader;
}

LineReader::~LineReader()
{
    if (m_ownsFd)
        ::close(m_fd);
}

LineReader::Filled LineReader::await(bool mayStall)
{
    if (m_isFile)
        return Filled::Data;
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    constexpr milliseconds StopCheck { 50 };
    const bool limited = mayStall && m_waits.stall.count() >= 0;
    const Clock::time_point until = Clock::now() + (limited ? m_waits.stall : milliseconds(0));
    for (;;) {
        if (m_waits.stop && m_waits.stop()) {
            m_end = true;
            m_stopped = true;
            return Filled::End;
        }
        milliseconds slice { -1 };
        if (limited)
            slice = std::max(std::chrono::ceil<milliseconds>(until - Clock::now()), milliseconds(0));
        if (m_waits.stop)
            slice = slice.count() < 0 ? StopCheck : std::min(slice, StopCheck);
        pollfd watched { m_fd, POLLIN, 0 };
        const int ready = ::poll(&watched, 1, int(slice.count()));
        // Input, its end or an error: the read tells which. A failing poll is left to the read too.
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return Filled::Data;
        if (limited && Clock::now() >= until)
            return Filled::Stalled;
    }
}

LineReader::Filled LineReader::fill(bool mayStall)
{
    if (m_end)
        return Filled::End;
    constexpr qsizetype Block = 64 * 1024;
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    const qsizetype had = m_buffer.size();
    for (;;) {
        const Filled ready = await(mayStall);
        if (ready != Filled::Data)
            return ready;
        m_buffer.resize(had + Block);
        const ssize_t got = ::read(m_fd, m_buffer.data() + had, std::size_t(Block));
        const int err = errno;
        m_buffer.resize(had + std::max<ssize_t>(got, 0));
        if (got > 0)
            return Filled::Data;
        // Nothing yet on a non-blocking input: back to waiting.
        if (got < 0 && (err == EINTR || err == EAGAIN))
            continue;
        if (got < 0)
            m_failure = failureFromErrno(err);
        m_end = true;
        return Filled::End;
    }
}

std::optional<LineReader::Line> LineReader::next(qsizetype maxLine)
{
    m_stalled = false;
    Line line;
    qsizetype searched = m_start;
    for (;;) {
        const qsizetype feed = m_buffer.indexOf('\n', searched);
        if (feed >= 0) {
            if (feed - m_start > maxLine) {
                line.bytes = m_buffer.mid(m_start, maxLine);
                line.tooLong = true;
            } else {
                line.bytes = m_buffer.mid(m_start, feed - m_start);
            }
            m_start = feed + 1;
            return line;
        }
        if (m_buffer.size() - m_start > maxLine) {
            // Too long to hold: keep its start, drop the rest up to its line feed as it comes.
            line.bytes = m_buffer.mid(m_start, maxLine);
            line.tooLong = true;
            // Input with no line feed for this long (a device, a binary file) is not made of lines.
            constexpr qint64 MaxSkipped = qint64(64) << 20;
            qint64 skipped = m_buffer.size() - m_start;
            m_buffer.clear();
            m_start = 0;
            for (;;) {
                if (skipped > MaxSkipped) {
                    m_end = true;
                    m_failure = withReason(PathAccess, QStringLiteral("no está hecho de líneas de texto"));
                    return line;
                }
                if (fill(false) != Filled::Data)
                    return line;
                const qsizetype end = m_buffer.indexOf('\n');
                if (end >= 0) {
                    m_start = end + 1;
                    return line;
                }
                skipped += m_buffer.size();
                m_buffer.clear();
            }
        }
        // What was searched stays searched; fill() may move the line to the buffer's start.
        const qsizetype seen = m_buffer.size() - m_start;
        const Filled filled = fill(true);
        if (filled == Filled::Stalled) {
            m_stalled = true;
            return std::nullopt;
        }
        if (filled == Filled::End) {
            // A line cut short by a stop is not the input's last line.
            if (m_stopped || m_start >= m_buffer.size())
                return std::nullopt;
            line.bytes = m_buffer.mid(m_start);
            m_start = m_buffer.size();
            return line;
        }
        searched = m_start + seen;
    }
}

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

QString absolutePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return path;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return path;
    const QString folder = decodePath(QByteArray(buffer));
    return folder.endsWith(u'/') ? folder + path : folder + u'/' + path;
}

qint64 openFilesAvailable()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    qint64 open = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(dir))
            open += entry->d_name[0] != '.';
        ::closedir(dir);
        --open; // the listing's own
    } else {
        open = 3;
    }
    return std::max<qint64>(qint64(limit.rlim_cur) - open, 0);
}

bool isTerminal(int descriptor)
{
    return ::isatty(descriptor) == 1;
}

std::optional<FileIdentity> identityOfDescriptor(int descriptor)
{
    struct stat st
    {
    };
    if (::fstat(descriptor, &st) != 0)
        return std::nullopt;
    return identityFrom(st);
}

} // namespace platform
