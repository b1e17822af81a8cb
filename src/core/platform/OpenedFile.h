#pragma once

#include "platform/Failure.h"
#include "platform/FileClock.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

// Opened files and the rule that decides whether what was read may be trusted: a file is read only
// once its state is one that any later write will move, and a rename goes ahead only while the path
// still names that file in that state.
namespace platform {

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
    // `clock` is the one the open waits out a change time's tick on.
    [[nodiscard]] static Result<std::unique_ptr<OpenedFile>> open(const QString &path, Access access,
        const FileIdentity *lookedAt = nullptr, const Below *below = nullptr, const FileClock &clock = {});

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

} // namespace platform
