// A file dialog's text, in which bytes that are not UTF-8 became U+FFFD, found again on disk.
#include "platform/RawPath.h"
#include "platform/ShownNames.h"
#include "platform/VbError.h"

#include <QFile>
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

} // namespace

class TestShownNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the open-file dialog hands back is found again on disk by its bytes, and never guessed.
    void dialogTextFindsTheFile()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        const QString shown = dir.path() + QStringLiteral("/inf\uFFFDrme.pdf");

        QCOMPARE(platform::resolveShownPath(shown).failure().number, int(platform::FileNotFound));

        QVERIFY(touch(root + "/inf\xf3rme.pdf"));
        const auto one = platform::resolveShownPath(shown);
        QVERIFY(one.ok());
        QCOMPARE(platform::encodePath(one.value()), root + "/inf\xf3rme.pdf");

        QVERIFY(touch(root + "/inf\xef\xbf\xbdrme.pdf"));
        const auto two = platform::resolveShownPath(shown);
        QVERIFY(!two.ok());
        QCOMPARE(two.failure().number, int(platform::PathAccess));
        QVERIFY(two.failure().description.contains(QStringLiteral("hay 2 archivos")));

        // Text that holds no U+FFFD is the name itself.
        const QString plain = dir.path() + QStringLiteral("/informe.pdf");
        QCOMPARE(platform::resolveShownPath(plain).value(), plain);
        ::unlink((root + "/inf\xf3rme.pdf").constData());
        ::unlink((root + "/inf\xef\xbf\xbdrme.pdf").constData());
    }

    // Every part of the path that holds U+FFFD is found by its bytes, a folder's as well as the name's.
    void folderShownWithReplacement()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        QCOMPARE(::mkdir((root + "/a\xf1o").constData(), 0755), 0);
        QVERIFY(touch(root + "/a\xf1o/inf\xf3rme.pdf"));
        const auto found
            = platform::resolveShownPath(dir.path() + QStringLiteral("/a\uFFFDo/inf\uFFFDrme.pdf"));
        QVERIFY(found);
        QCOMPARE(platform::encodePath(found.value()), root + "/a\xf1o/inf\xf3rme.pdf");
        // A folder's text that matches nothing is missing, whatever the name after it.
        const auto missing = platform::resolveShownPath(dir.path() + QStringLiteral("/b\uFFFDo/informe.pdf"));
        QVERIFY(!missing);
        QCOMPARE(missing.failure().number, int(platform::FileNotFound));
    }
};

QTEST_GUILESS_MAIN(TestShownNames)
#include "tst_shown_names.moc"
