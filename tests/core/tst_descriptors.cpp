// This process's descriptors: how many more files it may open, and what its standard streams are.
#include "platform/Descriptors.h"
#include "platform/FileIdentity.h"

#include "TestSupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The descriptors open now, counted apart from the code under test.
qint64 openNow()
{
    qint64 open = 0;
    for (int fd = 0; fd < 4096; ++fd)
        open += ::fcntl(fd, F_GETFD) != -1;
    return open;
}

} // namespace

class TestDescriptors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What is left under the soft limit: every file opened takes one, and a limit already passed
    // leaves none.
    void openFilesLeftUnderTheLimit()
    {
        rlimit was {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &was), 0);
        const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &was); });
        rlimit limit = was;
        limit.rlim_cur = 300;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        const qint64 before = platform::openFilesAvailable();
        QCOMPARE(before, 300 - openNow());
        int fds[5];
        for (int &fd : fds)
            QVERIFY((fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0);
        QCOMPARE(platform::openFilesAvailable(), before - 5);
        for (const int fd : fds)
            ::close(fd);
        QCOMPARE(platform::openFilesAvailable(), before);

        limit.rlim_cur = 2;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        QCOMPARE(platform::openFilesAvailable(), qint64(0));
    }

    // A terminal is told from a pipe and a file; a file's identity is the one its path gives.
    void standardStreams()
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0);
        QCOMPARE(::grantpt(master), 0);
        QCOMPARE(::unlockpt(master), 0);
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0);
        int pipe[2];
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("salida.md5"));
        QVERIFY(writeFile(path, "uno\n"));
        const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(file >= 0);

        QVERIFY(platform::isTerminal(terminal));
        QVERIFY(!platform::isTerminal(pipe[1]));
        QVERIFY(!platform::isTerminal(file));

        const auto ofFile = platform::identityOfDescriptor(file);
        QVERIFY(ofFile);
        QVERIFY(ofFile->sameState(platform::identityOf(path, platform::Links::Follow).value()));
        QCOMPARE(platform::identityOfDescriptor(pipe[0])->kind, platform::FileKind::Other);

        for (const int fd : { terminal, master, pipe[0], pipe[1], file })
            ::close(fd);
        QVERIFY(!platform::isTerminal(file));
        QVERIFY(!platform::identityOfDescriptor(file));
    }
};

QTEST_GUILESS_MAIN(TestDescriptors)
#include "tst_descriptors.moc"
