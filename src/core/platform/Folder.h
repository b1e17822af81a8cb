#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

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

// The part of `path` below the root, as bytes.
[[nodiscard]] QByteArray relativeBytes(const Below &below, const QString &path);

// Opens `relative` down from the folder descriptor `root` without passing through a link or leaving
// the root, with the open flags `flags`: the descriptor, or the negative errno.
[[nodiscard]] int openBeneath(int root, const QByteArray &relative, int flags);

} // namespace platform
