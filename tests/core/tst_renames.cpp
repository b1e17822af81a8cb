// Renames that never replace: by path, or below a walk's root through the folder that was looked at,
// and only while the file is in the state it was read in.
#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "platform/RawPath.h"
#include "platform/Renames.h"
#include "platform/SystemErrors.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each test builds its own Tree, and the QTemporaryDir removes that tree when the Tree goes out of
// scope, so no row sees another row's files.
class TestRenames : public QObject
{
    Q_OBJECT

private:
    // A folder "raiz/sub" holding "a.txt" ("viejo"), and where a rename below "raiz" starts.
    struct Tree
    {
        QTemporaryDir dir;
        QString from() const { return dir.filePath(QStringLiteral("raiz/sub/a.txt")); }
        // With an empty name this gives "raiz/sub/" with its trailing slash, which is how the
        // tests list the folder through namesIn.
        QString sub(const QString &name) const { return dir.filePath(QStringLiteral("raiz/sub/") + name); }
    };
    // The folders are made by their encoded bytes, one after the other. The && chain stops at the
    // first failure, and mkdir refuses a folder that already exists, so a reused tree makes this
    // return false.
    static bool makeTree(Tree &tree)
    {
        const QByteArray root = platform::encodePath(tree.dir.path());
        return ::mkdir((root + "/raiz").constData(), 0755) == 0
            && ::mkdir((root + "/raiz/sub").constData(), 0755) == 0 && writeFile(tree.from(), "viejo");
    }
    static platform::Below belowRoot(const Tree &tree)
    {
        const auto folder = platform::Folder::open(tree.dir.filePath(QStringLiteral("raiz")));
        // The second field is the length of raiz's path with its slash. For a temporary folder
        // "/tmp/x", "/tmp/x/raiz/" gives 12, and "/tmp/x/raiz/sub/a.txt" then goes on with
        // "sub/a.txt". If the open fails, the folder is nullptr.
        return { folder ? folder.value() : nullptr, tree.dir.filePath(QStringLiteral("raiz/")).size() };
    }

    // What a file holds, found by its path's exact bytes.
    static QByteArray contentOf(const QString &path)
    {
        // A single read of up to 64 bytes covers every content these tests write. The buffer is
        // then cut to the count that was read.
        QByteArray content(64, '\0');
        const int fd = ::open(platform::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
        const long got = fd < 0 ? -1 : long(::read(fd, content.data(), std::size_t(content.size())));
        if (fd >= 0)
            ::close(fd);
        // The marker text differs from every content the tests expect, so a file that cannot be
        // opened shows up as a failed compare.
        return got < 0 ? QByteArray("<no se pudo leer>") : content.left(got);
    }

    // The names in a folder, as bytes, sorted.
    static QList<QByteArray> namesIn(const QString &folder)
    {
        QList<QByteArray> names;
        if (DIR *dir = ::opendir(platform::encodePath(folder).constData())) {
            while (const dirent *entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.append(QByteArray(entry->d_name));
            ::closedir(dir);
        }
        // Sorting makes the list independent of readdir's order, so it compares equal to a sorted
        // expected list.
        std::sort(names.begin(), names.end());
        return names;
    }

private Q_SLOTS:
    void renamesWithoutReplacing_data()
    {
        QTest::addColumn<bool>("below");
        QTest::addColumn<QString>("source"); // the name renamed
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("number"); // 0: renamed
        // 256 characters, one more than the 255-byte name length common on Linux file systems.
        const QString tooLong = QString(256, u'x');
        for (const bool below : { false, true }) {
            const char *how = below ? "below a root" : "by path";
            // Each row name gets "by path" or "below a root" added, and the row gets its below
            // value, so every case runs once in each mode.
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", name, how) << below;
            };
            row("free name") << QStringLiteral("a.txt") << QStringLiteral("b.txt") << 0;
            // The target is made from bytes that are not UTF-8, so the rename must keep those
            // exact bytes.
            row("name not UTF-8") << QStringLiteral("a.txt") << platform::decodePath("b\xf1.txt") << 0;
            // 58, 52 and 53 are the numbers failureFromErrno gives to EEXIST, ENAMETOOLONG and
            // ENOENT.
            row("taken name") << QStringLiteral("a.txt") << QStringLiteral("ocupado.txt") << 58;
            row("name too long") << QStringLiteral("a.txt") << tooLong << 52;
            row("no such file") << QStringLiteral("falta.txt") << QStringLiteral("b.txt") << 53;
        }
    }
    void renamesWithoutReplacing()
    {
        QFETCH(bool, below);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, number);
        Tree tree;
        QVERIFY(makeTree(tree));
        QVERIFY(writeFile(tree.sub(QStringLiteral("ocupado.txt")), "ocupado"));
        const platform::Below root = belowRoot(tree);
        QVERIFY(root);
        const platform::Status status
            = platform::renameNoReplace(tree.sub(source), tree.sub(target), below ? &root : nullptr);
        // An empty Status means the rename happened, which the table writes as 0.
        QCOMPARE(status ? status->number : 0, number);
        QList<QByteArray> expected { "ocupado.txt", platform::encodePath(number == 0 ? target : source) };
        // "falta.txt" never existed, so after a refused rename the folder still holds "a.txt", not
        // the source name.
        if (number == 53)
            expected.last() = "a.txt";
        std::sort(expected.begin(), expected.end());
        QCOMPARE(namesIn(tree.sub({})), expected);
        QCOMPARE(readFile(tree.sub(QStringLiteral("ocupado.txt"))), QByteArray("ocupado"));
        // Whatever the outcome, the old content must be found under the name the file ends up
        // with.
        QCOMPARE(contentOf(tree.sub(number == 0 ? target : QStringLiteral("a.txt"))), QByteArray("viejo"));
    }

    // A file that is no longer in the state it was read in keeps its name.
    void renamesOnlyTheStateThatWasRead_data()
    {
        QTest::addColumn<bool>("below");
        QTest::newRow("by path") << false;
        QTest::newRow("below a root") << true;
    }
    void renamesOnlyTheStateThatWasRead()
    {
        QFETCH(bool, below);
        Tree tree;
        QVERIFY(makeTree(tree));
        const platform::Below root = belowRoot(tree);
        // The identity is taken before the change, and the link is not followed, so it describes
        // the file as it was first read.
        const auto read = platform::identityOf(tree.from(), platform::Links::DoNotFollow);
        QVERIFY(read);
        // The new content is longer than "viejo", so the file is no longer in the state that was
        // read.
        QVERIFY(writeFile(tree.from(), "nuevo-contenido"));
        const platform::Status status = platform::renameNoReplace(
            tree.from(), tree.sub(QStringLiteral("b.txt")), below ? &root : nullptr, &read.value());
        QVERIFY(status);
        QCOMPARE(status->reason, platform::changedAfterReading().reason);
        QCOMPARE(readFile(tree.from()), QByteArray("nuevo-contenido"));
        QVERIFY(!QFile::exists(tree.sub(QStringLiteral("b.txt"))));
    }

    // Below a root, a folder on the way swapped for a link leads nowhere: the file it leads to keeps its
    // name.
    void belowARootNeverThroughALink()
    {
        Tree tree;
        QVERIFY(makeTree(tree));
        const platform::Below root = belowRoot(tree);
        const QByteArray base = platform::encodePath(tree.dir.path());
        // The root is already open when sub is moved out, so the walk's folder stays raiz. Only
        // the path below it now crosses a link.
        QCOMPARE(::rename((base + "/raiz/sub").constData(), (base + "/fuera").constData()), 0);
        QCOMPARE(::symlink((base + "/fuera").constData(), (base + "/raiz/sub").constData()), 0);
        const platform::Status status
            = platform::renameNoReplace(tree.from(), tree.sub(QStringLiteral("b.txt")), &root);
        QVERIFY(status);
        // The file that the link leads to still has its old name, and nothing named b.txt was made
        // beside it.
        QCOMPARE(namesIn(tree.dir.filePath(QStringLiteral("fuera"))), QList<QByteArray> { "a.txt" });
    }
};

QTEST_GUILESS_MAIN(TestRenames)
#include "tst_renames.moc"
