#pragma once

#include "platform/OpenedFile.h"

#include <QFile>
#include <QString>

#include <array>
#include <memory>

namespace platform {

using OpenAccess = OpenedFile::Access;

// Length in bytes of the file at `path`; 53 when there is none.
[[nodiscard]] qint64 FileLen(const QString &path);

// Renames a file. Never replaces an existing file: a taken name fails with 58 and both files stay.
void Name(const QString &oldPath, const QString &newPath);

class FileServices;

// A file number held for as long as the lease lives: it is given back when the lease ends (or is
// released), so that no path out of a routine, an exception's included, leaves it open. A lease that
// a read holds (holdForRead) cannot be closed by number under the read: Close() on it waits for the
// lease to end. Leases are taken, held and ended on the user-interface thread; a worker reads through
// the file the lease shares with it.
class FileLease
{
public:
    FileLease() = default;
    FileLease(FileLease &&other) noexcept;
    FileLease &operator=(FileLease &&other) noexcept;
    FileLease(const FileLease &) = delete;
    FileLease &operator=(const FileLease &) = delete;
    ~FileLease();

    [[nodiscard]] int number() const { return m_number; }
    explicit operator bool() const { return m_number != 0; }
    [[nodiscard]] OpenedFile &file() const;
    // The open file, for a worker to read by offset (OpenedFile::readAt) while the lease lives.
    [[nodiscard]] std::shared_ptr<const OpenedFile> shared() const;
    // From now until the lease ends, Close() on its number is refused.
    void holdForRead();
    // Gives the number back now.
    void release();

private:
    friend class FileServices;
    FileLease(FileServices *table, int number)
        : m_table(table)
        , m_number(number)
    { }
    FileServices *m_table = nullptr;
    int m_number = 0;
};

// Open files named by small numbers from 1 to 255, as the windows use them. One table for the
// process; numbers are taken and given back on the user-interface thread.
class FileServices
{
public:
    static constexpr int MaxFileNumber = 255;

    // The table the program uses.
    static FileServices &process();

    FileServices() = default;
    FileServices(const FileServices &) = delete;
    FileServices &operator=(const FileServices &) = delete;

    // The lowest number not in use; 67 when all are taken.
    [[nodiscard]] int FreeFile() const;

    // Binary open under `number`. Neither access takes the file for itself, so the same file may be
    // open under several numbers at once.
    void Open(int number, const QString &path, OpenAccess access);

    // Closing a number that is not open does nothing. A number a read holds is not closed under it:
    // it closes when the read's lease ends.
    void Close(int number);

    // Opens `path` under the lowest free number (or under `number`) for as long as the lease lives.
    [[nodiscard]] FileLease lease(const QString &path, OpenAccess access);
    [[nodiscard]] FileLease lease(int number, const QString &path, OpenAccess access);

    [[nodiscard]] bool isOpen(int number) const;
    [[nodiscard]] int openFileCount() const;
    [[nodiscard]] QFile &device(int number);
    [[nodiscard]] OpenedFile &opened(int number);

    // What the last successful Open used, and how many opens succeeded: lets tests see which number a
    // routine took, and that a failing routine opened nothing.
    [[nodiscard]] int lastOpenedNumber() const { return m_lastOpened; }
    [[nodiscard]] int opensSoFar() const { return m_opens; }

private:
    friend class FileLease;
    static void checkNumber(int number);
    void endLease(int number);

    struct Slot
    {
        std::shared_ptr<OpenedFile> file;
        bool leased = false;
        bool heldByRead = false;
        bool closeAsked = false; // Close() came while a read held the number
    };
    std::array<Slot, MaxFileNumber + 1> m_files;
    int m_lastOpened = 0;
    int m_opens = 0;
};

} // namespace platform
