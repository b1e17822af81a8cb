#pragma once

#include "platform/Failure.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

// What a folder holds, in the order of its names' bytes.
namespace platform {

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

} // namespace platform
