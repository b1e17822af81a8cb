#pragma once

// Runs marbeto-cli with raw byte arguments and looks at folders by the bytes of their names: Qt's
// own file classes cannot name what is not UTF-8.
#include "platform/FileSystem.h"
#include "platform/RawPath.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace rawrun {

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

inline QByteArray slurp(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<?>";
    QByteArray content;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    return content;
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

struct Ran
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with raw byte arguments in `folder`. Standard output goes to `stdoutFd` when given,
// otherwise it is captured. A run that outlives `timeoutMs` is killed and reported with status -1, so
// that a program that hangs fails its test instead of stalling the suite.
inline Ran spawn(
    const QByteArray &folder, const QList<QByteArray> &arguments, int stdoutFd = -1, int timeoutMs = 120000)
{
    QTemporaryDir capture;
    const QByteArray outPath = QFile::encodeName(capture.filePath(QStringLiteral("out")));
    const QByteArray errPath = QFile::encodeName(capture.filePath(QStringLiteral("err")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(
            &actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Ran ran;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        QElapsedTimer waited;
        waited.start();
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && waited.elapsed() < timeoutMs)
            ::usleep(2000);
        if (ended == pid) {
            ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ran.status = -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    ran.out = slurp(outPath);
    ran.err = slurp(errPath);
    return ran;
}

inline const QByteArray Cli = QByteArrayLiteral(MARBETO_CLI_PROGRAM);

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
