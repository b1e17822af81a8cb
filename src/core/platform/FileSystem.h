#pragma once

#include "platform/Failure.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one place that talks to the operating system about files and folders. Every path is the
// byte-exact form of RawPath.h; every failure comes back as a value with a Spanish reason.
namespace platform {

enum class FileKind : quint8 { Missing, Regular, Folder, SymbolicLink, Other };

// What a file is, and enough of its state to tell whether it changed: the same device and inode, and
// the same size and modification and change times, mean the same content for our purposes.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    FileKind kind = FileKind::Missing;

    [[nodiscard]] bool sameFile(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
    [[nodiscard]] bool sameState(const FileIdentity &other) const
    {
        return sameFile(other) && size == other.size && modifiedNs == other.modifiedNs
            && changedNs == other.changedNs && kind == other.kind;
    }
};

enum class Links { Follow, DoNotFollow };

// The clock that the file system stamps change times with (the kernel's coarse wall clock), and a way
// to wait on it. A file whose change time is not clearly older than the moment its read starts may
// still be written within that same tick without its times moving, so opens wait the tick out.
struct FileClock
{
    std::function<qint64()> nowNs;
    std::function<void(qint64 ns)> sleepNs;
};
// Replaces the clock for the whole process (tests); an empty one restores the real clock. Set it only
// while no file is being opened.
void setFileClock(FileClock clock);

// The state of the entry at `path` (kind Missing when there is none; other failures as a Failure).
[[nodiscard]] Result<FileIdentity> identityOf(const QString &path, Links links);

// The failure an errno value stands for, with a Spanish reason.
[[nodiscard]] Failure failureFromErrno(int err);

// A folder held open by its descriptor, so that what lies below it is reached from it and never by
// resolving its path again: a folder swapped for a link meanwhile cannot lead anywhere else.
class Folder
{
public:
    // A folder the person named: a link to a folder is followed, since they chose it.
    [[nodiscard]] static Result<std::shared_ptr<const Folder>> open(const QString &path);
    // The entry `name` of `parent`, only when it is a folder itself and not a link to one.
    [[nodiscard]] static Result<std::shared_ptr<const Folder>> openEntry(
        const Folder &parent, const QByteArray &name);
    // The state of the entry `name` in this folder, without going through the path again.
    [[nodiscard]] Result<FileIdentity> entryIdentity(const QByteArray &name, Links links) const;
    [[nodiscard]] Result<FileIdentity> identity() const;
    [[nodiscard]] int descriptor() const { return m_fd; }

    explicit Folder(int fd)
        : m_fd(fd)
    { }
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

private:
    int m_fd;
};

// Where a file found by a walk lies: below the walk's root, held open, along the part of its path that
// starts at `from`. Opens and renames go down from the root and refuse any link on the way, so they
// never leave the tree, however long after the walk they come. Empty for a file named by itself, which
// is reached by its path.
struct Below
{
    std::shared_ptr<const Folder> root;
    qsizetype from = 0;
    [[nodiscard]] explicit operator bool() const { return root != nullptr; }
};

// A regular file open for reading (or reading and writing), with the state it had when opened.
class OpenedFile
{
public:
    enum class Access { Read, ReadWrite };

    // Looks at the entry first and refuses, without opening it, anything that is not a regular file
    // (a pipe would block or hurt its writer, a device could become our terminal). Never creates.
    // `lookedAt` is the entry's state when the caller has just looked at it (a walk of its folder):
    // a regular file is then opened without looking again. Without a device and inode (a folder's
    // listing told only its kind), the open takes whatever regular file it finds there.
    // A file `below` a walk's root is opened from the root, never through a link.
    [[nodiscard]] static Result<std::unique_ptr<OpenedFile>> open(const QString &path, Access access,
        const FileIdentity *lookedAt = nullptr, const Below *below = nullptr);

    // The file as a Qt device, set up on first use: many files are only read by number.
    [[nodiscard]] QFile &device();
    // Reads up to `max` bytes at `offset`, whatever the descriptor's position: the bytes read, 0 at the
    // end, or the negative errno.
    [[nodiscard]] std::ptrdiff_t readAt(char *into, std::size_t max, qint64 offset) const;
    // Tells the system that these bytes will be read soon.
    void willNeed(qint64 offset, qint64 length) const;
    [[nodiscard]] const FileIdentity &identityAtOpen() const { return m_atOpen; }
    // The open file's state now.
    [[nodiscard]] Result<FileIdentity> identityNow() const;

    // Whether `path` still names this very file, in the state it had when opened, so that renaming
    // the path renames what was read. A link at `path` is not the file. A file under a read lease must
    // also have kept it: no one opened it for writing since. A file opened below a root is only
    // checked here through its descriptor: its rename looks at the entry itself.
    [[nodiscard]] Status checkUnchanged(const QString &path) const;
    // Where the file was opened from, when it was found by a walk.
    [[nodiscard]] const Below &below() const { return m_below; }

    // Asks the kernel to say when anyone opens this file for writing (a read lease, held until the file
    // is closed), before its read, so that a name given from the read is the content's. Fails, with
    // openForWriting(), when someone has it open for writing now. Where no lease can be had (a file of
    // another owner, /proc, network and FUSE file systems), succeeds without one: the times are all
    // there is to go by.
    [[nodiscard]] Status takeReadLease();
    [[nodiscard]] bool leased() const { return m_leased; }
    // Whether the lease, if one was taken, is still held: openedForWritingWhileReading() if not.
    // `askKernel` also sees a break whose signal is still on its way (one system call more): for the
    // moment before a rename.
    [[nodiscard]] Status leaseKept(bool askKernel = false) const;
    // Whether this file's size means nothing: its file system makes the content up as it is read.
    [[nodiscard]] bool sizeMeansNothing() const;

    ~OpenedFile();
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

private:
    friend class ReadRing; // reads by descriptor
    OpenedFile() = default;
    int m_fd = -1; // closed here unless m_file took it
    Access m_access = Access::Read;
    bool m_leased = false;
    bool m_qtTried = false;
    bool m_qtOwnsHandle = false;
    std::unique_ptr<QFile> m_file; // made on first use: most files are only read by number
    FileIdentity m_atOpen;
    Below m_below;
};

// Called after every OpenedFile::readAt that gave bytes, on the reading thread, with the file and the
// bytes read of it so far: lets tests act in the middle of a read. Set it only while no file is being
// read; an empty one removes it.
using ReadHook = std::function<void(const OpenedFile &file, qint64 readSoFar)>;
void setReadHook(ReadHook hook);
// The same call for bytes of the file read by other means (a ring), once they have landed.
void afterRead(const OpenedFile &file, qint64 readSoFar);

// The failure said when a file changed while it was read.
[[nodiscard]] Failure changedWhileReading();

// The failure said when a file changed, or was replaced, between its read and its rename.
[[nodiscard]] Failure changedAfterReading();

// The failures said when another program has a file open for writing before its read, or opened it so
// during the read.
[[nodiscard]] Failure openForWriting();
[[nodiscard]] Failure openedForWritingWhileReading();

// The failure said for a folder, pipe, socket or device where a file to digest was expected.
[[nodiscard]] Failure notRegularFile();

// The failure said when a file was written again and again while it was being opened.
[[nodiscard]] Failure keepsChanging();

// Renames a file. Never replaces: a taken name fails with 58 and both files stay as they were.
// `below`: the file lies below a walk's root, and `to` is in the same folder; the entry is renamed
// through a descriptor of its folder opened down from the root, after the entry seen through that
// same descriptor is found to be in the state `expected` (when given).
[[nodiscard]] Status renameNoReplace(const QString &from, const QString &to, const Below *below = nullptr,
    const FileIdentity *expected = nullptr);

struct FolderEntry
{
    QString name; // byte-exact
    FileKind kind = FileKind::Other; // of the entry itself: a link is a link
};

// The entries of a folder but "." and "..", in the order of their bytes.
[[nodiscard]] Result<std::vector<FolderEntry>> listFolder(const QString &folder);

// The same entries held compactly, their names' bytes side by side in one block and each made into
// text only when asked for: a walk through a folder of 150,000 files holds a few bytes a file.
class FolderListing
{
public:
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    [[nodiscard]] FolderEntry at(std::size_t i) const;
    [[nodiscard]] FileKind kindAt(std::size_t i) const { return m_entries[i].kind; }
    [[nodiscard]] qsizetype nameLength(std::size_t i) const { return m_entries[i].length; } // in bytes
    [[nodiscard]] QByteArray nameBytes(std::size_t i) const
    {
        return m_names.mid(m_entries[i].offset, m_entries[i].length);
    }
    [[nodiscard]] bool isHidden(std::size_t i) const { return m_names.at(m_entries[i].offset) == '.'; }
    // Adds the name of entry i to `path`, with no text of its own made on the way.
    void appendName(std::size_t i, QString &path) const;

private:
    friend class ListingBuilder;
    struct Entry
    {
        quint32 offset;
        quint8 length; // a name has at most 255 bytes
        FileKind kind;
    };
    QByteArray m_names;
    std::vector<Entry> m_entries;
};

// `leaveOut`: a file not to list (the one the run writes its output to), when it is in this folder.
[[nodiscard]] Result<FolderListing> listFolderCompact(
    const QString &folder, const FileIdentity *leaveOut = nullptr);
[[nodiscard]] Result<FolderListing> listFolderCompact(
    const Folder &folder, const FileIdentity *leaveOut = nullptr);

// The path of an existing entry whose name was shown as `shown` (what a file dialog hands back: text
// in which bytes that are not UTF-8 became U+FFFD). Gives the entry's exact bytes when exactly one
// entry looks like that; 53 when none does; 75 with a Spanish reason when several do.
[[nodiscard]] Result<QString> resolveShownPath(const QString &shown);

// The whole content of a small regular file, or of standard input when `path` is "-".
[[nodiscard]] Result<QByteArray> readSmallFile(const QString &path);

// A stream of lines from input the person named: a file, a pipe or FIFO, a device, or standard input
// ("-"); only a folder is refused. Lines come without their line feed; a line longer than `maxLine`
// comes back cut, marked too long, and the rest of it is skipped without being held.
// Opening never waits for a FIFO's writer, and every wait for input can be given up: a list that
// never comes must not hold a window that is closing.
struct LineWaits
{
    // How long next() waits for a new line before it gives nothing with stalled() set, so that what
    // came before a pause is not held up by it; below zero, as long as the input takes.
    std::chrono::milliseconds stall { -1 };
    // Asked at least every 50 ms while waiting: true ends the stream, with nothing kept as failed.
    std::function<bool()> stop;
};

class LineReader
{
public:
    using Waits = LineWaits;
    [[nodiscard]] static Result<std::unique_ptr<LineReader>> open(const QString &path, Waits waits = {});
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    struct Line
    {
        QByteArray bytes;
        bool tooLong = false;
    };
    // The next line; nothing at the end, or for now when stalled(). A read error ends the stream and is
    // kept in failure().
    [[nodiscard]] std::optional<Line> next(qsizetype maxLine);
    // Whether the last next() gave nothing only because no line came in time: the stream goes on.
    [[nodiscard]] bool stalled() const { return m_stalled; }
    [[nodiscard]] const Status &failure() const { return m_failure; }
    // Whether the lines come from a file that has a folder (not a pipe, a device or standard input).
    [[nodiscard]] bool isFile() const { return m_isFile; }

private:
    enum class Filled { Data, End, Stalled };
    LineReader() = default;
    [[nodiscard]] Filled fill(bool mayStall);
    // Whether input can be read now, waiting for it as the waits allow.
    [[nodiscard]] Filled await(bool mayStall);
    bool m_isFile = false;
    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_end = false;
    bool m_stalled = false;
    bool m_stopped = false;
    Waits m_waits;
    QByteArray m_buffer;
    qsizetype m_start = 0;
    Status m_failure;
};

// The system's write(), replaceable in tests to fail as a full or read-only disk does.
using WriteCall = std::function<long(int descriptor, const char *data, std::size_t size)>;

// Puts `content` in place of the whole file at `path` (or makes it), so that the file is either as it
// was or entirely the new content: written into a new file beside it, every write checked, synced,
// and only then renamed over it. The new file takes the old one's permissions; on any failure it is
// removed and the old file is left untouched.
[[nodiscard]] Status replaceWholeFile(
    const QString &path, const QByteArray &content, const WriteCall &write = {});

// `path` from the current folder when it is relative, byte-exact (the current folder's name may not be
// UTF-8 either).
[[nodiscard]] QString absolutePath(const QString &path);

// How many more files this process may open before it reaches its limit.
[[nodiscard]] qint64 openFilesAvailable();

// Whether the standard stream with this descriptor is a terminal.
[[nodiscard]] bool isTerminal(int descriptor);

// The identity of a standard stream, when it is a file (so a run can avoid reading its own output).
[[nodiscard]] std::optional<FileIdentity> identityOfDescriptor(int descriptor);

} // namespace platform
