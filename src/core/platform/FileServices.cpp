/*
 * Keeps one process-wide table of files by number, from 1 to MaxFileNumber, and raises VbError as
 * the windows expect. Open fills a number, and Close empties it unless a read holds it, in which
 * case it is only marked. lease opens the lowest free number and marks it leased. The FileLease it
 * returns empties that number when it is released, unless the number was closed and opened again
 * by hand in the meantime.
 */
#include "platform/FileServices.h"

#include "platform/Renames.h"
#include "platform/VbError.h"

#include <utility>

namespace platform {

qint64 FileLen(const QString &path)
{
    // The file is stat'ed with links followed, so a link gives its target's size.
    const FileIdentity id = valueOrRaise(identityOf(path, Links::Follow));
    if (id.kind == FileKind::Missing)
        throw VbError(FileNotFound);
    return id.size;
}

void Name(const QString &oldPath, const QString &newPath)
{
    raiseIf(renameNoReplace(oldPath, newPath));
}

FileServices &FileServices::process()
{
    // Built on first use and shared by every caller in the process.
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
    // The lowest free number comes first.
    for (int n = 1; n <= MaxFileNumber; ++n) {
        if (!m_files[n].file)
            return n;
    }
    throw VbError(TooManyFiles);
}

void FileServices::Open(int number, const QString &path, OpenAccess access)
{
    checkNumber(number);
    if (m_files[number].file)
        throw VbError(FileAlreadyOpen);
    // A failure from OpenedFile::open is raised, and in that case the slot stays empty.
    m_files[number] = { std::shared_ptr<OpenedFile>(valueOrRaise(OpenedFile::open(path, access))) };
    m_lastOpened = number;
    ++m_opens;
}

void FileServices::Close(int number)
{
    // Numbers out of range are ignored, without raising.
    if (number < 1 || number > MaxFileNumber)
        return;
    Slot &slot = m_files[number];
    // Not under a read: the file goes when the read's lease ends.
    if (slot.heldByRead) {
        slot.closeAsked = true;
        return;
    }
    // Resetting the slot drops its share of the file; an OpenedFile that shared() handed out lives
    // on with that copy.
    slot = {};
}

FileLease FileServices::lease(const QString &path, OpenAccess access)
{
    return lease(FreeFile(), path, access);
}

FileLease FileServices::lease(int number, const QString &path, OpenAccess access)
{
    // Open raises before leased is set, so a failed open leaves no lease behind.
    Open(number, path, access);
    m_files[number].leased = true;
    return FileLease(this, number);
}

void FileServices::endLease(int number)
{
    Slot &slot = m_files[number];
    // A number closed by hand and opened again is not this lease's any more.
    if (slot.leased)
        slot = {};
}

bool FileServices::isOpen(int number) const
{
    return number >= 1 && number <= MaxFileNumber && m_files[number].file;
}

int FileServices::openFileCount() const
{
    int count = 0;
    for (const auto &slot : m_files)
        count += slot.file ? 1 : 0;
    return count;
}

QFile &FileServices::device(int number)
{
    return opened(number).device();
}

OpenedFile &FileServices::opened(int number)
{
    checkNumber(number);
    if (!m_files[number].file)
        throw VbError(BadFileName);
    return *m_files[number].file;
}

FileLease::FileLease(FileLease &&other) noexcept
    : m_table(std::exchange(other.m_table, nullptr))
    , m_number(std::exchange(other.m_number, 0))
{ }

FileLease &FileLease::operator=(FileLease &&other) noexcept
{
    if (this != &other) {
        // The file this lease already holds is let go before it takes the other's.
        release();
        m_table = std::exchange(other.m_table, nullptr);
        m_number = std::exchange(other.m_number, 0);
    }
    return *this;
}

FileLease::~FileLease()
{
    release();
}

OpenedFile &FileLease::file() const
{
    return m_table->opened(m_number);
}

std::shared_ptr<const OpenedFile> FileLease::shared() const
{
    return m_table->m_files[m_number].file;
}

void FileLease::holdForRead()
{
    m_table->m_files[m_number].heldByRead = true;
}

void FileLease::release()
{
    if (m_table && m_number != 0)
        m_table->endLease(m_number);
    // Clearing both makes a second release, as when the destructor follows a move-assignment, do
    // nothing.
    m_table = nullptr;
    m_number = 0;
}

} // namespace platform
