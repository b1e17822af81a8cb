// Opened files and their trust rule: what is opened at all, the wait for a change time's tick on the
// clock handed in, and whether a path still names the very file that was read.
#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "platform/OpenedFile.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool touch(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// The whole content of an opened file, read by offset.
QByteArray readAll(const platform::OpenedFile &file)
{
    QByteArray content;
    char buffer[4096];
    for (;;) {
        const auto got = file.readAt(buffer, sizeof buffer, content.size());
        if (got <= 0)
            return got < 0 ? QByteArray("<error>") : content;
        content.append(buffer, qsizetype(got));
    }
}

// What happens to a file's path between its open and the check before its rename.
using Change = std::function<void(const QString &path)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class TestOpenedFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A file written in the very tick of its first look could be written again in that tick without
    // its times moving: it is looked at again once the tick is over, and one that keeps changing is not
    // read. The clock handed in is a stand-in that stays in the file's tick until `racyWaits` waits have
    // passed; each wait may rewrite the file, same size, as a writer racing the read would.
    void racyFileWaitsOutItsTick_data()
    {
        QTest::addColumn<int>("racyWaits");
        QTest::addColumn<bool>("rewrite");
        QTest::addColumn<QByteArray>("expected"); // content read; empty: not opened
        QTest::newRow("older than the read") << 0 << true << QByteArray("AAAA");
        QTest::newRow("in the tick, unchanged") << 1 << false << QByteArray("AAAA");
        QTest::newRow("in the tick, rewritten once") << 1 << true << QByteArray("B001");
        QTest::newRow("rewritten at every look") << 100000 << true << QByteArray();
    }
    void racyFileWaitsOutItsTick()
    {
        QFETCH(int, racyWaits);
        QFETCH(bool, rewrite);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("carrera.bin"));
        QVERIFY(writeFile(file, "AAAA"));
        const auto changedNs = [&] {
            const auto id = platform::identityOf(file, platform::Links::Follow);
            return id ? id->changedNs : 0;
        };
        int waits = 0;
        const platform::FileClock clock {
            [&] { return waits < racyWaits ? changedNs() : changedNs() + 10000000000; },
            [&](qint64) {
                ++waits;
                if (rewrite)
                    QVERIFY(
                        writeFile(file, QByteArray("B") + QByteArray::number(waits).rightJustified(3, '0')));
            },
        };
        const auto opened
            = platform::OpenedFile::open(file, platform::OpenedFile::Access::Read, nullptr, nullptr, clock);
        QCOMPARE(waits > 0, racyWaits > 0);
        if (expected.isEmpty()) {
            QVERIFY(!opened);
            QCOMPARE(opened.failure().description, platform::keepsChanging().description);
        } else {
            QVERIFY2(opened, opened ? "" : qPrintable(opened.failure().description));
            QCOMPARE(readAll(*opened.value()), expected);
        }
    }

    // Only a regular file is opened; anything else fails at once, without blocking on a pipe.
    void opensOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("reason");
        const QString notRegular = platform::notRegularFile().reason;
        QTest::newRow("regular file") << QStringLiteral("file") << 0 << QString();
        QTest::newRow("link to a regular file") << QStringLiteral("link") << 0 << QString();
        QTest::newRow("missing") << QStringLiteral("missing") << 53
                                 << QStringLiteral("no existe el archivo o la carpeta");
        QTest::newRow("folder") << QStringLiteral("folder") << 75 << notRegular;
        QTest::newRow("fifo without a writer") << QStringLiteral("fifo") << 75 << notRegular;
        QTest::newRow("device") << QStringLiteral("device") << 75 << notRegular;
    }
    void opensOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QByteArray root = platform::encodePath(dir.path());
        QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), "contenido"));
        QCOMPARE(::symlink("file", (root + "/link").constData()), 0);
        QCOMPARE(::mkdir((root + "/folder").constData(), 0755), 0);
        QCOMPARE(::mkfifo((root + "/fifo").constData(), 0600), 0);
        const QString path
            = kind == QStringLiteral("device") ? QStringLiteral("/dev/null") : dir.filePath(kind);
        const auto opened = platform::OpenedFile::open(path, platform::OpenedFile::Access::Read);
        QCOMPARE(opened ? 0 : opened.failure().number, number);
        if (!opened)
            QCOMPARE(opened.failure().reason, reason);
        else
            QCOMPARE(readAll(*opened.value()), QByteArray("contenido"));
    }

    // A NUL byte cuts a name short in every system call: such a path names no file at all, not the file
    // its first part names.
    void nulInAPathNamesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("a");
        QTest::newRow("not plain") << QStringLiteral("añejo");
    }
    void nulInAPathNamesNothing()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(touch(platform::encodePath(dir.filePath(name))));
        const QString cut = dir.filePath(name) + QChar(u'\0') + QStringLiteral("b");
        const auto id = platform::identityOf(cut, platform::Links::Follow);
        QVERIFY(id);
        QCOMPARE(id->kind, platform::FileKind::Missing);
        const auto opened = platform::OpenedFile::open(cut, platform::OpenedFile::Access::Read);
        QVERIFY(!opened);
        QCOMPARE(opened.failure().number, 53);
    }

    // A path names what was read only while it is that very file in the state it was opened in.
    void pathStillNamesWhatWasRead_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("reason"); // empty: unchanged
        const QString after = platform::changedAfterReading().reason;
        QTest::newRow("untouched") << Change([](const QString &) {}) << QString();
        QTest::newRow("rewritten, same size")
            << Change([](const QString &path) { QVERIFY(writeFile(path, "OTRO")); }) << after;
        QTest::newRow("replaced by another file") << Change([](const QString &path) {
            QVERIFY(writeFile(path + QStringLiteral(".nuevo"), "UNO1"));
            QCOMPARE(::rename(platform::encodePath(path + QStringLiteral(".nuevo")).constData(),
                         platform::encodePath(path).constData()),
                0);
        }) << after;
        QTest::newRow("replaced by a link to it") << Change([](const QString &path) {
            const QByteArray bytes = platform::encodePath(path);
            QCOMPARE(::rename(bytes.constData(), (bytes + ".real").constData()), 0);
            QCOMPARE(::symlink((bytes + ".real").constData(), bytes.constData()), 0);
        }) << after;
        // Its removal moves the change time of what was read before the path is even looked at.
        QTest::newRow("removed") << Change([](const QString &path) {
            QCOMPARE(::unlink(platform::encodePath(path).constData()), 0);
        }) << after;
    }
    void pathStillNamesWhatWasRead()
    {
        QFETCH(Change, change);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("informe.pdf"));
        QVERIFY(writeFile(path, "UNO1"));
        const auto opened = platform::OpenedFile::open(path, platform::OpenedFile::Access::Read);
        QVERIFY(opened);
        QCOMPARE(readAll(*opened.value()), QByteArray("UNO1"));
        change(path);
        const platform::Status status = opened.value()->checkUnchanged(path);
        QCOMPARE(status ? status->reason : QString(), reason);
    }

    // A file below a walk's root is opened down from the root: a folder on the way swapped for a link
    // leads nowhere, even to a file that is there.
    void belowARootNeverThroughALink()
    {
        QTemporaryDir dir;
        const QByteArray root = platform::encodePath(dir.path());
        QCOMPARE(::mkdir((root + "/raiz").constData(), 0755), 0);
        QCOMPARE(::mkdir((root + "/raiz/sub").constData(), 0755), 0);
        QCOMPARE(::mkdir((root + "/fuera").constData(), 0755), 0);
        QVERIFY(writeFile(dir.filePath(QStringLiteral("raiz/sub/a.txt")), "dentro"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("fuera/a.txt")), "fuera"));
        const auto folder = platform::Folder::open(dir.filePath(QStringLiteral("raiz")));
        QVERIFY(folder);
        const platform::Below below { folder.value(), dir.filePath(QStringLiteral("raiz/")).size() };
        const QString path = dir.filePath(QStringLiteral("raiz/sub/a.txt"));

        const auto inside
            = platform::OpenedFile::open(path, platform::OpenedFile::Access::Read, nullptr, &below);
        QVERIFY(inside);
        QCOMPARE(readAll(*inside.value()), QByteArray("dentro"));
        QVERIFY(inside.value()->below());
        QVERIFY(!inside.value()->checkUnchanged(path));

        QCOMPARE(::rename((root + "/raiz/sub").constData(), (root + "/raiz/sub.old").constData()), 0);
        QCOMPARE(::symlink((root + "/fuera").constData(), (root + "/raiz/sub").constData()), 0);
        QCOMPARE(platform::identityOf(path, platform::Links::Follow)->kind, platform::FileKind::Regular);
        const auto swapped
            = platform::OpenedFile::open(path, platform::OpenedFile::Access::Read, nullptr, &below);
        QVERIFY(!swapped);
    }
};

QTEST_GUILESS_MAIN(TestOpenedFile)
#include "tst_opened_file.moc"
