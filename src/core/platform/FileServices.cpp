#include "platform/FileServices.h"

#include "platform/VbError.h"

namespace platform {

qint64 FileLen(const QString &path)
{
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
    m_files[number] = valueOrRaise(OpenedFile::open(path, access));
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
    return m_files[number]->device();
}

OpenedFile &FileServices::opened(int number)
{
    checkNumber(number);
    if (!m_files[number])
        throw VbError(BadFileName);
    return *m_files[number];
}

} // namespace platform
