// The core's rules for names: byte-exact paths, and what counts as a tag.
#include "naming/TaggedName.h"
#include "platform/RawPath.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Thirty-two hex digits in upper case; the rows below build names around it, lower-cased, doubled,
// or cut to 31 or 40 digits.
const QString Digest = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

} // namespace

class TestFileRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Besides valid UTF-8, several rows hold byte runs that a UTF-8 decoder would refuse or
    // replace. The last row holds a genuine replacement character, so a path that was replaced on
    // decoding must still come back distinct from one that held that character all along.
    void pathBytesComeBackExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("informe.pdf");
        QTest::newRow("utf-8") << QByteArray("informaci\xc3\xb3n \xf0\x9f\x93\x84.pdf");
        QTest::newRow("latin-1") << QByteArray("inf\xf3rme.pdf");
        // The literal is split in two because a hex escape takes every hex digit that follows it,
        // so "\xafb" would read as one escape instead of the byte followed by 'b'.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b");
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80z");
        QTest::newRow("cut sequence at the end") << QByteArray("euro\xe2\x82");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("replacement character itself") << QByteArray("inf\xef\xbf\xbdrme.pdf");
    }

    void pathBytesComeBackExactly()
    {
        QFETCH(QByteArray, bytes);
        // For every row, the text read from the bytes must turn back into exactly those bytes,
        // whether or not they are UTF-8.
        QCOMPARE(platform::encodePath(platform::decodePath(bytes)), bytes);
        // Valid UTF-8 reads as the text it is.
        if (QString::fromUtf8(bytes).toUtf8() == bytes)
            QCOMPARE(platform::decodePath(bytes), QString::fromUtf8(bytes));
    }

    // Rows that are not tagged carry empty strings in the last three columns; those are never
    // compared, because the test returns once no tag is read.
    void whatCountsAsATag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QString>("plainName");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("extension");
        QTest::newRow("tagged") << QStringLiteral("informe_%1.pdf").arg(Digest) << true
                                << QStringLiteral("informe") << Digest << QStringLiteral(".pdf");
        QTest::newRow("lower-case digest")
            << QStringLiteral("informe_%1.pdf").arg(Digest.toLower()) << true << QStringLiteral("informe")
            << Digest.toLower() << QStringLiteral(".pdf");
        // With nothing before the digest, the plain name is empty and the extension runs from the
        // first dot, so ".tar.gz" is kept whole.
        QTest::newRow("digest alone") << QStringLiteral("%1.tar.gz").arg(Digest) << true << QString()
                                      << Digest << QStringLiteral(".tar.gz");
        // A stem of the right length is not enough; its characters must all be hex digits.
        QTest::newRow("descriptive name of 32 characters")
            << QStringLiteral("Acta de la reunión del consejo 2024.docx") << false << QString() << QString()
            << QString();
        // 'G' falls just outside the hex digits, so one bad character among 32 rejects the whole
        // name.
        QTest::newRow("one letter past F") << QStringLiteral("x_0123456789ABCDEF0123456789ABCDEG.pdf")
                                           << false << QString() << QString() << QString();
        QTest::newRow("no dot") << QStringLiteral("informe_%1").arg(Digest) << false << QString() << QString()
                                << QString();
        // The extension is taken from the first dot, so here the digest sits inside the extension
        // rather than ending the stem.
        QTest::newRow("digest after the first dot")
            << QStringLiteral("a.b_%1.pdf").arg(Digest) << false << QString() << QString() << QString();
        QTest::newRow("short stem") << QStringLiteral("corto.txt") << false << QString() << QString()
                                    << QString();
    }

    void whatCountsAsATag()
    {
        QFETCH(QString, name);
        QFETCH(bool, tagged);
        QFETCH(QString, plainName);
        QFETCH(QString, digest);
        QFETCH(QString, extension);
        const auto tag = naming::readTag(name);
        QCOMPARE(tag.has_value(), tagged);
        // An untagged name ends the row here; only a tag that was read has parts to check.
        if (!tag)
            return;
        QCOMPARE(tag->plainName, plainName);
        QCOMPARE(tag->digest, digest);
        QCOMPARE(tag->extension, extension);
    }

    // The bulk modes take only what generation writes; the screens' wider reading stays as it was.
    void bulkModesTakeOnlyGeneratedTags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("screensTagged");
        QTest::addColumn<bool>("bulkTagged");
        // The SHA-256 form is 64 lower-case hex digits and the pack form 40 (32 + 8). The narrow
        // reading refuses both, while the wide reading still finds a tag in them.
        const QString sha256 = QString(Digest + Digest).toLower();
        const QString fortyHex = Digest + Digest.left(8);
        QTest::newRow("generated") << QStringLiteral("informe_%1.pdf").arg(Digest) << true << true;
        QTest::newRow("generated from a stem ending in _")
            << QStringLiteral("informe__%1.pdf").arg(Digest) << true << true;
        QTest::newRow("hidden name tagged") << QStringLiteral("_%1.gitignore").arg(Digest) << true << true;
        QTest::newRow("digest alone") << QStringLiteral("%1.tar.gz").arg(Digest) << true << false;
        QTest::newRow("no underscore") << QStringLiteral("informe%1.pdf").arg(Digest) << true << false;
        QTest::newRow("hyphen") << QStringLiteral("informe-%1.pdf").arg(Digest) << true << false;
        QTest::newRow("sha256 image") << QStringLiteral("img-%1.iso").arg(sha256) << true << false;
        QTest::newRow("sha256 after underscore") << QStringLiteral("img_%1.iso").arg(sha256) << true << false;
        QTest::newRow("git pack") << QStringLiteral("pack-%1.pack").arg(fortyHex.toLower()) << true << false;
        // With one digit short, neither reading finds a tag.
        QTest::newRow("31 digits after underscore")
            << QStringLiteral("informe_%1.pdf").arg(Digest.left(31)) << false << false;
        QTest::newRow("no dot") << QStringLiteral("informe_%1").arg(Digest) << false << false;
    }

    void bulkModesTakeOnlyGeneratedTags()
    {
        QFETCH(QString, name);
        QFETCH(bool, screensTagged);
        QFETCH(bool, bulkTagged);
        QCOMPARE(naming::readTag(name).has_value(), screensTagged);
        const auto bulk = naming::readGeneratedTag(name);
        QCOMPARE(bulk.has_value(), bulkTagged);
        // Every row whose bulkTagged is true also has screensTagged true, so wide holds a value
        // here. Where both readings find a tag, they must agree on all three parts.
        if (bulk) {
            const auto wide = naming::readTag(name);
            QCOMPARE(bulk->digest, wide->digest);
            QCOMPARE(bulk->plainName, wide->plainName);
            QCOMPARE(bulk->extension, wide->extension);
        }
    }

    // A relative path is made whole from the current folder, whose name keeps its bytes too.
    void relativePathFromTheCurrentFolder_data()
    {
        QTest::addColumn<QByteArray>("folder"); // below a fresh folder; empty: the root folder
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("expected"); // "<folder>" stands for the current folder's bytes
        QTest::newRow("relative") << QByteArray("datos") << QStringLiteral("informe.pdf")
                                  << QByteArray("<folder>/informe.pdf");
        QTest::newRow("folder not UTF-8")
            << QByteArray("inf\xf3rmes") << QStringLiteral("a/b.txt") << QByteArray("<folder>/a/b.txt");
        QTest::newRow("at the root") << QByteArray() << QStringLiteral("etc") << QByteArray("/etc");
        QTest::newRow("absolute already")
            << QByteArray("datos") << QStringLiteral("/tmp/x") << QByteArray("/tmp/x");
        QTest::newRow("empty") << QByteArray("datos") << QString() << QByteArray();
    }
    void relativePathFromTheCurrentFolder()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        // An empty folder column means the root. Otherwise the folder is made under the temporary
        // one, joined as bytes so that a name that is not UTF-8 keeps its exact bytes.
        const QByteArray current
            = folder.isEmpty() ? QByteArray("/") : QFile::encodeName(dir.path()) + '/' + folder;
        if (!folder.isEmpty())
            QCOMPARE(::mkdir(current.constData(), 0755), 0);
        // The test's own working folder is kept as bytes, so it can be returned to after the chdir
        // below.
        const QByteArray was = QFile::encodeName(QDir::currentPath());
        QCOMPARE(::chdir(current.constData()), 0);
        const QString made = platform::absolutePath(path);
        // The working folder is restored before the result is compared, so later rows, and the
        // temporary folder's removal, run from where the test started.
        QCOMPARE(::chdir(was.constData()), 0);
        // The placeholder is swapped for the current folder's bytes. For example, in the
        // "relative" row a current folder of <tmp>/datos gives <tmp>/datos/informe.pdf. An
        // absolute path comes back unchanged, and an empty path gives empty bytes.
        QCOMPARE(platform::encodePath(made), QByteArray(expected).replace("<folder>", current));
    }
};

QTEST_GUILESS_MAIN(TestFileRules)
#include "tst_file_rules.moc"
