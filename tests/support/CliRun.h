#pragma once

// The one way the command-line tests start a program: marbeto-cli, or md5sum, or a shell around
// marbeto-cli. Arguments are bytes, as names need not be UTF-8. Standard output and error go to files,
// so a child that writes a lot never waits on a full pipe. A run that outlives its time is killed with
// everything it started and fails the test that ran it, instead of stalling the suite.
#include "platform/RawPath.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <source_location>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace clirun {

// The whole content of a file, "<?>" when it cannot be opened.
inline QByteArray slurp(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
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

struct Ran
{
    bool finished = false; // false: it could not start, or was killed when its time was up
    int status = -1; // the exit status, or 128 + the signal that ended it
    QByteArray out;
    QByteArray err;
};

struct Spawn
{
    QList<QByteArray> environment {}; // "NAME=value" settings over the test's own environment
    std::optional<QByteArray> input {}; // standard input; /dev/null without it
    int stdoutFd = -1; // standard output goes there instead of being captured
    bool unprivileged = false; // as "nobody" when the test runs as root: root reads every file
    int timeoutMs = 120000;
};

namespace detail {

// The test's environment with `settings` put over it.
inline std::vector<QByteArray> environmentWith(const QList<QByteArray> &settings)
{
    std::vector<QByteArray> result;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArrayView setting(*entry);
        const QByteArrayView name = setting.first(setting.indexOf('=') + 1);
        bool replaced = false;
        for (const QByteArray &own : settings)
            replaced = replaced || (!name.isEmpty() && own.startsWith(name));
        if (!replaced)
            result.emplace_back(setting.toByteArray());
    }
    for (const QByteArray &own : settings)
        result.push_back(own);
    return result;
}

// The command as a person would type it, control bytes shown as "?".
inline QByteArray shown(const QList<QByteArray> &arguments)
{
    QByteArray line = arguments.join(' ');
    for (char &c : line)
        c = static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return line;
}

inline void fail(const QByteArray &message, const std::source_location &where)
{
    QTest::qFail(message.constData(), where.file_name(), int(where.line()));
}

} // namespace detail

// Runs `arguments` (the program first, found on PATH) in `folder` and waits for it, at most
// `how.timeoutMs`. A child that cannot start, or is killed when its time is up, fails the calling test
// at the caller's line and comes back with `finished` false.
inline Ran spawn(const QByteArray &folder, const QList<QByteArray> &arguments, const Spawn &how = {},
    const std::source_location where = std::source_location::current())
{
    QList<QByteArray> command = arguments;
    if (how.unprivileged && ::geteuid() == 0)
        command
            = QList<QByteArray> { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" } + command;

    QTemporaryDir capture;
    const QByteArray outPath = QFile::encodeName(capture.filePath(QStringLiteral("out")));
    const QByteArray errPath = QFile::encodeName(capture.filePath(QStringLiteral("err")));
    const QByteArray inPath = QFile::encodeName(capture.filePath(QStringLiteral("in")));
    if (how.input) {
        QFile in(capture.filePath(QStringLiteral("in")));
        if (!in.open(QIODevice::WriteOnly) || in.write(*how.input) != how.input->size()) {
            detail::fail("the standard input for " + detail::shown(command) + " could not be written", where);
            return {};
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addopen(&actions, 0, how.input ? inPath.constData() : "/dev/null", O_RDONLY, 0);
    if (how.stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, how.stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(
            &actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A group of its own, so that a shell's children go with it when the time is up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char *> argv;
    for (const QByteArray &argument : command)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    const std::vector<QByteArray> environment = detail::environmentWith(how.environment);
    std::vector<char *> envp;
    for (const QByteArray &setting : environment)
        envp.push_back(const_cast<char *>(setting.constData()));
    envp.push_back(nullptr);

    Ran ran;
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        detail::fail(
            "could not start " + detail::shown(command) + ": " + QByteArray(std::strerror(spawned)), where);
        return ran;
    }

    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const auto elapsedMs = [&start] {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    };
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && elapsedMs() < how.timeoutMs) {
        const timespec pause { 0, 2000000 };
        ::nanosleep(&pause, nullptr);
    }
    if (ended == pid) {
        ran.finished = true;
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        detail::fail(detail::shown(command) + " was still running after " + QByteArray::number(how.timeoutMs)
                + " ms and was killed",
            where);
    }
    if (how.stdoutFd < 0)
        ran.out = slurp(outPath);
    ran.err = slurp(errPath);
    return ran;
}

#ifdef MARBETO_CLI_PROGRAM
inline const QByteArray Cli = QByteArrayLiteral(MARBETO_CLI_PROGRAM);

// marbeto-cli with arguments given as text, in `folder`.
inline Ran runCli(const QString &folder, const QStringList &arguments, const Spawn &how = {},
    const std::source_location where = std::source_location::current())
{
    QList<QByteArray> command { Cli };
    for (const QString &argument : arguments)
        command.append(platform::encodePath(argument));
    return spawn(platform::encodePath(folder), command, how, where);
}
#endif

} // namespace clirun
