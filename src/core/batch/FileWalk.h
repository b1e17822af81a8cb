#pragma once

#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "platform/FolderListing.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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
    platform::Below below; // found by a walk: reached from the walk's root, never by its path
};

// The files to work on, one at a time and in order, so that a run over a huge tree holds only the
// folders it is inside of, never the whole list. Without `recursive` a folder is a problem of its own;
// with it, a folder stands for every file below it, each folder's entries sorted by their bytes and
// subfolders walked where their names fall. As with find -H, links met during the walk are not
// followed, so the walk stays inside the tree it was given and cannot loop; a folder link named among
// the files is walked. The walk goes down by descriptors: each folder is opened from the one above it,
// never through a link, and the files it finds are opened and renamed from the root it started at.
// Names that begin with "." are left out of walked folders unless asked for.
class FileWalk
{
public:
    // How much a walk looks at the files it finds in folders. A folder's listing already tells a
    // regular file from the rest; its size, times and identity cost a look of its own, which a run
    // that renames nothing and shows no total can leave to the file's open.
    enum class Looks { EveryFile, OnlyWhatTheListingCannotTell };

    FileWalk(QStringList given, bool recursive, Looks looks = Looks::EveryFile);
    [[nodiscard]] std::optional<Input> next();

    // Takes in the names that begin with "." in walked folders (they are left out otherwise).
    void includeHidden(bool include) { m_includeHidden = include; }
    // A file that walks leave out without a word: the one the run writes its output to.
    void leaveOut(const platform::FileIdentity &file) { m_leaveOut = file; }
    // How many hidden names walked folders held that were left out (a hidden folder counts as one).
    [[nodiscard]] qsizetype hiddenLeftOut() const { return m_hiddenLeftOut; }

    // Called with a subfolder's path once its folder was listed and before the walk goes into it, so
    // that tests can change the tree at that very moment. Process-wide; empty: nothing.
    static void setBeforeDescent(std::function<void(const QString &folder)> hook);

private:
    struct Level
    {
        QString folder;
        std::shared_ptr<const platform::Folder> handle;
        platform::FolderListing entries;
        std::size_t index = 0;
    };
    // Starts walking a folder; a folder that cannot be listed comes back as a problem.
    [[nodiscard]] std::optional<Input> enter(
        const QString &folder, std::shared_ptr<const platform::Folder> handle);
    [[nodiscard]] Input walkedEntry(const Level &level, std::size_t i, QString path) const;

    QStringList m_given;
    qsizetype m_nextGiven = 0;
    bool m_recursive = false;
    Looks m_looks = Looks::EveryFile;
    bool m_includeHidden = false;
    qsizetype m_hiddenLeftOut = 0;
    std::optional<platform::FileIdentity> m_leaveOut;
    std::vector<Level> m_stack;
    platform::Below m_root; // the walk's root, while its tree is walked
    std::set<std::pair<quint64, quint64>> m_walked;
};

// `folder` + separator + `name`, without doubling a separator the folder already ends with.
[[nodiscard]] QString joinPath(const QString &folder, const QString &name);

} // namespace batch
