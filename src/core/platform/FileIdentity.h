#pragma once

#include "platform/Failure.h"

#include <QString>

struct stat;

// What an entry on disk is, and enough of its state to tell whether it changed. Every path is the
// byte-exact form of RawPath.h.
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

// The state of the entry at `path` (kind Missing when there is none; other failures as a Failure).
[[nodiscard]] Result<FileIdentity> identityOf(const QString &path, Links links);

// For the platform's own system calls: the kind a stat mode stands for, and the identity a stat gives.
[[nodiscard]] FileKind kindOfMode(unsigned mode);
[[nodiscard]] FileIdentity identityFromStat(const struct stat &st);

} // namespace platform
