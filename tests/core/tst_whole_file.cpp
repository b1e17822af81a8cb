// A file replaced whole: either all the new content or the old file as it was.
#include "platform/RawPath.h"
#include "platform/WholeFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

class TestWholeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A file replaced whole is either all new or as it was, with its permissions either way, and
    // nothing left beside it. Failures come through the write seam.
    void replacedWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("oldExists");
        QTest::addColumn<long>("failAfter"); // bytes the disk takes before failing; -1 never fails
        QTest::addColumn<int>("error"); // 0: the failing write takes nothing and says nothing
        QTest::addColumn<QString>("reason");
        QTest::newRow("saved over the old") << true << -1L << 0 << QString();
        QTest::newRow("saved new") << false << -1L << 0 << QString();
        QTest::newRow("full midway over the old")
            << true << 5L << ENOSPC << QStringLiteral("no queda espacio en el disco");
        QTest::newRow("full midway, new")
            << false << 5L << ENOSPC << QStringLiteral("no queda espacio en el disco");
        QTest::newRow("read-only device")
            << true << 0L << EROFS << QStringLiteral("el sistema de archivos es de solo lectura");
        QTest::newRow("a write that takes nothing")
            << true << 0L << 0 << QStringLiteral("no queda espacio en el disco");
    }
    void replacedWholeOrNotAtAll()
    {
        QFETCH(bool, oldExists);
        QFETCH(long, failAfter);
        QFETCH(int, error);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.md5"));
        const QByteArray old = "viejo\n";
        QByteArray fresh;
        for (int i = 0; i < 2000; ++i)
            fresh += "nueva línea\n";
        if (oldExists) {
            QVERIFY(writeFile(path, old));
            QCOMPARE(::chmod(platform::encodePath(path).constData(), 0640), 0);
        }
        long taken = 0;
        const platform::WriteCall write = [&](int fd, const char *data, std::size_t size) -> long {
            if (failAfter >= 0 && taken + long(size) > failAfter) {
                // What fits goes first, as a disk that fills does; then the failure.
                if (taken < failAfter) {
                    const long part = ::write(fd, data, std::size_t(failAfter - taken));
                    taken += part;
                    return part;
                }
                errno = error;
                return error ? -1 : 0;
            }
            const long wrote = ::write(fd, data, size);
            taken += wrote;
            return wrote;
        };
        const platform::Status status = platform::replaceWholeFile(path, fresh, write);
        QCOMPARE(status ? status->reason : QString(), reason);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const bool kept = !reason.isEmpty();
        QCOMPARE(left, (kept && !oldExists) ? QStringList() : QStringList { QStringLiteral("lista.md5") });
        if (kept && !oldExists)
            return;
        QCOMPARE(readFile(path), kept ? old : fresh);
        struct stat st
        {
        };
        QCOMPARE(::stat(platform::encodePath(path).constData(), &st), 0);
        if (oldExists)
            QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_whole_file.moc"
