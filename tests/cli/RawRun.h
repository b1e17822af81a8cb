#pragma once

// Builds situations in folders and looks at them by the bytes of their names: Qt's own file classes
// cannot name what is not UTF-8. Programs are run through CliRun.h.
#include "CliRun.h"

#include "platform/FileIdentity.h"
#include "platform/FolderListing.h"
#include "platform/RawPath.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace rawrun {

using clirun::Cli;
using clirun::Ran;
using clirun::slurp;
using clirun::spawn;
using clirun::Spawn;

using Listing = std::map<QByteArray, QByteArray>; // name bytes -> content (or "-> target" for a link)

inline QByteArray md5(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper();
}

inline bool put(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

// Every entry below `folder`, by bytes; links are shown as their target, not followed.
inline void list(const QByteArray &folder, const QByteArray &prefix, Listing &into)
{
    const auto entries = platform::listFolder(platform::decodePath(folder));
    if (!entries)
        return;
    for (const auto &entry : entries.value()) {
        const QByteArray name = platform::encodePath(entry.name);
        const QByteArray path = folder + '/' + name;
        if (entry.kind == platform::FileKind::SymbolicLink) {
            char target[4096];
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            into[prefix + name] = "-> " + QByteArray(target, n > 0 ? n : 0);
        } else if (entry.kind == platform::FileKind::Folder) {
            into[prefix + name + '/'] = {};
            list(path, prefix + name + '/', into);
        } else if (entry.kind == platform::FileKind::Regular) {
            into[prefix + name] = slurp(path);
        } else {
            into[prefix + name] = "<especial>";
        }
    }
}

// A folder to build one situation in; `path` gives the bytes of a name inside it. Removed by rm, as
// Qt cannot name what is not UTF-8.
struct Fixture
{
    Fixture() { dir.setAutoRemove(false); }
    ~Fixture() { spawn("/", { "rm", "-rf", root }); }
    QTemporaryDir dir;
    QByteArray root = QFile::encodeName(dir.path());
    QByteArray path(const QByteArray &name) const { return root + '/' + name; }
    Listing listing() const
    {
        Listing result;
        list(root, {}, result);
        return result;
    }
};

} // namespace rawrun
