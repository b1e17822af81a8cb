#pragma once

#include "platform/FileSystem.h"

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

    // Closing a number that is not open does nothing.
    void Close(int number);

    [[nodiscard]] bool isOpen(int number) const;
    [[nodiscard]] int openFileCount() const;
    [[nodiscard]] QFile &device(int number);
    [[nodiscard]] OpenedFile &opened(int number);

    // What the last successful Open used, and how many opens succeeded: lets tests see which number a
    // routine took, and that a failing routine opened nothing.
    [[nodiscard]] int lastOpenedNumber() const { return m_lastOpened; }
    [[nodiscard]] int opensSoFar() const { return m_opens; }

private:
    static void checkNumber(int number);

    std::array<std::unique_ptr<OpenedFile>, MaxFileNumber + 1> m_files;
    int m_lastOpened = 0;
    int m_opens = 0;
};

} // namespace platform
