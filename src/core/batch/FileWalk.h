#pragma once

#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace batch {

// One file to work on, as named on the command line or found in a walked folder.
struct Input
{
    QString path; // byte-exact
    bool isLink = false; // the path itself is a symbolic link
    // What the path leads to, links followed (kind Missing: nothing). A walk that looks only at what a
    // listing tells knows of a regular file in a folder only its kind (size -1, no device or inode).
    platform::FileIdentity target;
    QString problem; // non-empty: the file cannot be worked on, and why (found while listing)
    QString problemReason; // the same in the system's own words, when the system gave them
};

// The files to work on, one at a time and in order, so that a run over a huge tree holds only the
// folders it is inside of, never the whole list. Without `recursive` a folder is a problem of its own;
// with it, a folder stands for every file below it, each folder's entries sorted by their bytes and
// subfolders walked where their names fall. As with find -H, links to folders met during the walk are
// not followed, so the walk stays inside the tree it was given and cannot loop; a folder link named
// among the files is walked.
class FileWalk
{
public:
    // How much a walk looks at the files it finds in folders. A folder's listing already tells a
    // regular file from the rest; its size, times and identity cost a look of its own, which a run
    // that renames nothing and shows no total can leave to the file's open.
    enum class Looks { EveryFile, OnlyWhatTheListingCannotTell };

    FileWalk(QStringList given, bool recursive, Looks looks = Looks::EveryFile);
    [[nodiscard]] std::optional<Input> next();

private:
    struct Level
    {
        QString folder;
        platform::FolderListing entries;
        std::size_t index = 0;
    };
    // Starts walking a folder; a folder that cannot be listed comes back as a problem.
    [[nodiscard]] std::optional<Input> enter(const QString &folder, const platform::FileIdentity &id);

    QStringList m_given;
    qsizetype m_nextGiven = 0;
    bool m_recursive = false;
    Looks m_looks = Looks::EveryFile;
    std::vector<Level> m_stack;
    std::set<std::pair<quint64, quint64>> m_walked;
};

// `folder` + separator + `name`, without doubling a separator the folder already ends with.
[[nodiscard]] QString joinPath(const QString &folder, const QString &name);

} // namespace batch
