// A folder's listing: its entries in the order of their names' bytes, each with its own kind, read by
// path or through a folder held open.
#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "platform/FolderListing.h"
#include "platform/RawPath.h"

#include "TestSupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <string_view>
#include <utility>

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

class TestFolderListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A folder lists in the order of its names' bytes, unsigned, shorter first on a common start: around
    // the eighth byte and its multiples, with bytes that are not UTF-8, and in folders large enough to be
    // sorted a byte at a time, where many names share long starts.
    void folderListsInByteOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::newRow("few") << QList<QByteArray> { "a", "ab", "abcdefg", "abcdefgh", "abcdefgh0",
            "abcdefgh\xff", "abcdefgg\xff", "abcdefgha", "abcdefghab", "abcdefgi", "B", "\xc3\xa1", "\xff",
            "\x7f", "informe_1.pdf", "informe_10.pdf", "informe_2.pdf", "0123456789ABCDEF0123456789ABCDEF",
            "0123456789ABCDEF0123456789ABCDEE", QByteArray(255, 'z'), QByteArray(254, 'z') };
        const QList<QByteArray> starts = { "", "IMG_2024", "IMG_20240101_", "IMG_20240101_1234", "abcdefgh",
            "abcdefghabcdefgh", "z", "\xc3\xa1", "\xff\xfe" };
        QSet<QByteArray> many;
        QRandomGenerator &random = testRandom();
        while (many.size() < 700) {
            QByteArray name = starts.at(random.bounded(qsizetype(starts.size())));
            const int more = random.bounded(name.isEmpty() ? 1 : 0, 20);
            for (int i = 0; i < more; ++i) {
                // Mostly a few letters, so that names meet; now and then any byte a name may hold.
                const char c
                    = random.bounded(4) == 0 ? char(random.bounded(1, 256)) : "0189az"[random.bounded(6)];
                name.append(c == '/' ? 'x' : c);
            }
            if (name != "." && name != ".." && name != "abcdefgh1") // that one becomes a folder below
                many.insert(name);
        }
        QTest::newRow("many") << QList<QByteArray>(many.begin(), many.end());
    }

    void folderListsInByteOrder()
    {
        QFETCH(QList<QByteArray>, names);
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        for (const QByteArray &name : std::as_const(names))
            QVERIFY2(touch(root + '/' + name), name.toHex().constData());
        QVERIFY(::mkdir((root + "/abcdefgh1").constData(), 0755) == 0);
        names.append("abcdefgh1");
        std::sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
            return std::string_view(a.constData(), a.size()) < std::string_view(b.constData(), b.size());
        });
        const auto listed = platform::listFolder(dir.path());
        QVERIFY(listed.ok());
        QList<QByteArray> got;
        for (const platform::FolderEntry &entry : listed.value())
            got.append(platform::encodePath(entry.name));
        QCOMPARE(got, names);
        QCOMPARE(listed.value()[std::size_t(names.indexOf("abcdefgh1"))].kind, platform::FileKind::Folder);
    }

    // Through a folder held open: each entry's own kind (a link is a link), hidden names told apart, the
    // run's own output left out, and the same entries again on a second listing of the same folder.
    void listedThroughAHeldFolder()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        QVERIFY(touch(root + "/b.txt"));
        QVERIFY(touch(root + "/.oculto"));
        QVERIFY(touch(root + "/salida.md5"));
        QCOMPARE(::mkdir((root + "/carpeta").constData(), 0755), 0);
        QCOMPARE(::symlink("b.txt", (root + "/enlace").constData()), 0);
        QCOMPARE(::mkfifo((root + "/tubo").constData(), 0600), 0);
        const auto output
            = platform::identityOf(dir.filePath(QStringLiteral("salida.md5")), platform::Links::Follow);
        QVERIFY(output);
        const auto folder = platform::Folder::open(dir.path());
        QVERIFY(folder);
        using Kind = platform::FileKind;
        const QList<std::pair<QByteArray, Kind>> expected { { ".oculto", Kind::Regular },
            { "b.txt", Kind::Regular }, { "carpeta", Kind::Folder }, { "enlace", Kind::SymbolicLink },
            { "tubo", Kind::Other } };
        for (int round = 0; round < 2; ++round) {
            const auto listing = platform::listFolderCompact(*folder.value(), &output.value());
            QVERIFY(listing);
            QList<std::pair<QByteArray, Kind>> got;
            for (std::size_t i = 0; i < listing->size(); ++i) {
                got.append({ listing->nameBytes(i), listing->kindAt(i) });
                QCOMPARE(listing->isHidden(i), listing->nameBytes(i).startsWith('.'));
                QString path = dir.path() + u'/';
                listing->appendName(i, path);
                QCOMPARE(path, dir.filePath(listing->at(i).name));
            }
            QCOMPARE(got, expected);
        }
        const auto missing = platform::listFolderCompact(dir.filePath(QStringLiteral("no-existe")));
        QVERIFY(!missing);
        QCOMPARE(missing.failure().number, 53);
    }
};

QTEST_GUILESS_MAIN(TestFolderListing)
#include "tst_folder_listing.moc"
