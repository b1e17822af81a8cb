/*
 * Checks the naming helpers that split a path into folder, file name, stem and extension, add a
 * 32-character digest tag to a name, read that tag back with ObtengoHashString, put another digest
 * in its place, and rename the file on disk. Most slots pair a *_data table of rows with a body
 * that fetches each column and compares one helper's result. Calls that must fail are checked
 * through raisedNumber for the number they raise. Most of those cases also check that the
 * out-values or the files on disk stayed as they were.
 */
#include "TestSupport.h"

#include "naming/TaggedName.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two distinct 32-character digests: D is the tag written first, and D2 is the one a re-tag puts
// in its place.
const QString D = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString D2 = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");

} // namespace

class TestNaming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathPieces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("folder");
        // The stem stops at the first dot and the extension runs from it, so "informe.final.pdf"
        // splits as "informe" and ".final.pdf"; the folder part keeps its trailing separator.
        QTest::newRow("plain") << native("/datos/informe.pdf") << "informe.pdf"
                               << "informe"
                               << ".pdf" << native("/datos/");
        QTest::newRow("several dots") << native("/datos/informe.final.pdf") << "informe.final.pdf"
                                      << "informe"
                                      << ".final.pdf" << native("/datos/");
        // A name starting with a dot has an empty stem, and the whole name is its extension.
        QTest::newRow("leading dot") << native("/home/.perfil") << ".perfil"
                                     << ""
                                     << ".perfil" << native("/home/");
        // A bare name has no folder, so folderPartOf gives an empty string.
        QTest::newRow("no folder") << "informe.pdf"
                                   << "informe.pdf"
                                   << "informe"
                                   << ".pdf"
                                   << "";
        QTest::newRow("spaces and accents") << native("/mis datos/año 2026.v2.txt") << "año 2026.v2.txt"
                                            << "año 2026"
                                            << ".v2.txt" << native("/mis datos/");
        QTest::newRow("non-Latin") << native("/данные/отчёт.pdf") << "отчёт.pdf"
                                   << "отчёт"
                                   << ".pdf" << native("/данные/");
    }
    void pathPieces()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        QFETCH(QString, folder);
        // Stem and extension are taken from the file name, not the path, so dots in folder names
        // never reach them.
        QCOMPARE(naming::fileNameOf(path), fileName);
        QCOMPARE(naming::stemOf(fileName), stem);
        QCOMPARE(naming::extensionOf(fileName), extension);
        QCOMPARE(naming::folderPartOf(path), folder);
    }

    void nameWithoutDotRaises5_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("LEEME") << native("/datos/LEEME");
        // The dot in "datos.viejos" does not count: fileNameOf leaves only "LEEME", which has
        // none.
        QTest::newRow("LEEME in a dotted folder") << native("/datos.viejos/LEEME");
        // An empty path gives an empty name, which raises 5 like any other dotless name.
        QTest::newRow("empty") << QString();
    }
    void nameWithoutDotRaises5()
    {
        QFETCH(QString, path);
        const QString name = naming::fileNameOf(path);
        // Both splitters raise 5 for a dotless name rather than returning an empty part.
        QCOMPARE(raisedNumber([&] { (void)naming::stemOf(name); }), 5);
        QCOMPARE(raisedNumber([&] { (void)naming::extensionOf(name); }), 5);
        // The out-values start as known markers so the check below can tell that the raise left
        // them untouched.
        QString strHash = QStringLiteral("h"), nombre = QStringLiteral("n"), exten = QStringLiteral("e"),
                error;
        QCOMPARE(raisedNumber([&] { naming::ObtengoHashString(name, strHash, nombre, exten, error); }), 5);
        // This equals "hne" only if the three markers kept their values and error stayed empty.
        QCOMPARE(strHash + nombre + exten + error, QStringLiteral("hne"));
    }

    void taggedNameAtGeneration_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("tagged");
        QTest::newRow("informe.pdf") << "informe.pdf"
                                     << "informe_" + D + ".pdf";
        // A stem that already ends in "_" gets no second one before the tag, so "informe_.pdf"
        // tags to the same name as "informe.pdf".
        QTest::newRow("stem ends with _") << "informe_.pdf"
                                          << "informe_" + D + ".pdf";
        QTest::newRow("several dots") << "informe.final.pdf"
                                      << "informe_" + D + ".final.pdf";
        // The tag goes before the first dot, so a leading-dot name becomes "_", then the digest,
        // then the whole name.
        QTest::newRow("leading dot") << ".perfil"
                                     << "_" + D + ".perfil";
        // Generation does not look for an existing tag, so a tagged name gains a second one.
        QTest::newRow("already tagged") << "informe_" + D + ".pdf"
                                        << "informe_" + D + "_" + D + ".pdf";
    }
    void taggedNameAtGeneration()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, tagged);
        const QString path = native("/datos/") + fileName;
        // The tagged path is folder, stem, "_" (unless the stem already ends in one), digest, then
        // extension; "informe.final.pdf" gives "/datos/informe_" + D + ".final.pdf".
        QCOMPARE(naming::taggedPathAtGeneration(
                     naming::folderPartOf(path), naming::stemOf(fileName), D, naming::extensionOf(fileName)),
            native("/datos/") + tagged);
    }

    void readingAndRetagging_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("strHash");
        QTest::addColumn<QString>("nombreArc");
        QTest::addColumn<QString>("extenArc");
        QTest::addColumn<QString>("retagged");
        QTest::newRow("informe_D.pdf") << "informe_" + D + ".pdf" << D << "informe"
                                       << ".pdf"
                                       << "informe_" + D2 + ".pdf";
        // Reading takes the last 32 characters of the stem as the digest and drops one "_" before
        // them, so "informe__" + D reads back as the name "informe_".
        QTest::newRow("informe__D.pdf") << "informe__" + D + ".pdf" << D << "informe_"
                                        << ".pdf"
                                        << "informe__" + D2 + ".pdf";
        // A 32-character stem is all digest and leaves an empty name; the re-tag still writes its
        // "_", so the result starts with one.
        QTest::newRow("stem of exactly 32") << D + ".txt" << D << ""
                                            << ".txt"
                                            << "_" + D2 + ".txt";
        // The "_" before the digest is optional on reading: "ABCDEFGH" + D still gives "ABCDEFGH",
        // and the re-tag adds the "_".
        QTest::newRow("stem of 40 without _") << "ABCDEFGH" + D + ".bin" << D << "ABCDEFGH"
                                              << ".bin"
                                              << "ABCDEFGH_" + D2 + ".bin";
        // Only the last 32 characters are the digest, so an earlier tag stays part of the name.
        QTest::newRow("tagged twice") << "informe_" + D + "_" + D + ".pdf" << D << "informe_" + D << ".pdf"
                                      << "informe_" + D + "_" + D2 + ".pdf";
        QTest::newRow("several dots") << "informe_" + D + ".final.pdf" << D << "informe"
                                      << ".final.pdf"
                                      << "informe_" + D2 + ".final.pdf";
    }
    void readingAndRetagging()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, strHash);
        QFETCH(QString, nombreArc);
        QFETCH(QString, extenArc);
        QFETCH(QString, retagged);
        QString gotHash, gotName, gotExt, error;
        naming::ObtengoHashString(fileName, gotHash, gotName, gotExt, error);
        QCOMPARE(error, QString());
        QCOMPARE(gotHash, strHash);
        QCOMPARE(gotName, nombreArc);
        QCOMPARE(gotExt, extenArc);
        const QString path = native("/datos/") + fileName;
        // retaggedPath always puts "_" between name and digest, even after a name ending in one
        // ("informe_" becomes "informe__" + D2), and keeps the folder of the path it is given.
        QCOMPARE(naming::retaggedPath(path, fileName, D2, gotName, gotExt), native("/datos/") + retagged);
    }

    void shortStemIsNotTagged()
    {
        const QString stem31 = D.left(31);
        QString strHash, nombreArc = QStringLiteral("keep"), extenArc = QStringLiteral(".keep"), error;
        // A 31-character stem is one short of a digest, so the read reports an error message
        // instead of raising.
        naming::ObtengoHashString(stem31 + ".pdf", strHash, nombreArc, extenArc, error);
        QCOMPARE(error,
            QStringLiteral("El Archivo seleccionado no corresponde con el formato de un archivo con "
                           "HASH de Intercambio"));
        // On this failure strHash still receives the whole short stem, while nombreArc and
        // extenArc keep their earlier values.
        QCOMPARE(strHash, stem31);
        QCOMPARE(nombreArc, QStringLiteral("keep"));
        QCOMPARE(extenArc, QStringLiteral(".keep"));
    }

    // Any name with a ".": tagging and reading back gives the digest, the plain name and the extension;
    // re-tagging changes nothing but the digest.
    void tagReadRetagRoundTrip()
    {
        QRandomGenerator *random = &testRandom();
        // The alphabet mixes spaces, "_", dots and non-Latin letters, and it cannot spell D2, so
        // the final replace can only touch the tag.
        const QString alphabet = QStringLiteral("abcXYZ019 _.-ñé語");
        for (int round = 0; round < 2000; ++round) {
            QString name;
            const int length = 1 + int(random->bounded(20));
            for (int i = 0; i < length; ++i)
                name += alphabet[int(random->bounded(alphabet.size()))];
            // One dot goes in at any position, ends included, so each name has at least one dot
            // and stemOf never raises.
            name.insert(int(random->bounded(name.size() + 1)), u'.');
            const QString stem = naming::stemOf(name);
            const QString ext = naming::extensionOf(name);
            // The folder holds a dot of its own, which must not change where the stem ends.
            const QString path = native("/carpeta.x/") + name;
            const QString tagged = naming::taggedPathAtGeneration(naming::folderPartOf(path), stem, D, ext);
            const QString taggedName = naming::fileNameOf(tagged);

            QString strHash, nombreArc, extenArc, error;
            naming::ObtengoHashString(taggedName, strHash, nombreArc, extenArc, error);
            QVERIFY2(error.isEmpty(), qPrintable(name));
            QCOMPARE(strHash, D);
            QCOMPARE(extenArc, ext);
            // A stem ending in "_" is tagged without a second "_", and reading drops that one, so
            // such a stem comes back one "_" shorter.
            QCOMPARE(stem.endsWith(u'_') ? nombreArc + u'_' : nombreArc, stem);

            const QString retagged = naming::retaggedPath(tagged, taggedName, D2, nombreArc, extenArc);
            // This holds for stems ending in "_" too: generation wrote one "_", and the re-tag
            // writes one back after the shortened name.
            QCOMPARE(QString(retagged).replace(D2, D), tagged);
        }
    }

    void renameNeverReplaces()
    {
        QTemporaryDir dir;
        // The D2 name is created beforehand so the rename finds its target taken.
        const QString from = native(dir.filePath(QStringLiteral("informe_") + D + QStringLiteral(".pdf")));
        const QString taken = native(dir.filePath(QStringLiteral("informe_") + D2 + QStringLiteral(".pdf")));
        QVERIFY(writeFile(from, "mine"));
        QVERIFY(writeFile(taken, "theirs"));
        QString nombre, exten, strHash, error;
        naming::ObtengoHashString(naming::fileNameOf(from), strHash, nombre, exten, error);
        // CambioHashArchivo raises 58 when the target exists rather than overwriting it.
        QCOMPARE(raisedNumber([&] {
            (void)naming::CambioHashArchivo(from, naming::fileNameOf(from), D2, nombre, exten);
        }),
            58);
        // Both files keep their content, so the failed rename neither moved nor replaced anything.
        QCOMPARE(readFile(from), QByteArray("mine"));
        QCOMPARE(readFile(taken), QByteArray("theirs"));

        QVERIFY(QFile::remove(taken));
        // With the target gone, the same call succeeds, returns the new path and moves the content
        // there, leaving nothing under the old name.
        QCOMPARE(naming::CambioHashArchivo(from, naming::fileNameOf(from), D2, nombre, exten), taken);
        QCOMPARE(readFile(taken), QByteArray("mine"));
        QVERIFY(!QFile::exists(from));
    }

    void renameFailures_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<int>("number");
        // A 304-character name raises 52, and a source that was never written raises 53.
        QTest::newRow("name too long") << QString(300, u'x') + ".pdf" << true << 52;
        QTest::newRow("file gone") << "otro.pdf" << false << 53;
    }
    void renameFailures()
    {
        QFETCH(QString, newName);
        QFETCH(bool, sourceExists);
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("informe.pdf"));
        if (sourceExists)
            QVERIFY(writeFile(from, "content"));
        // The raised number tells the two failures apart.
        QCOMPARE(raisedNumber([&] { platform::Name(from, dir.filePath(newName)); }), number);
        // Afterwards the folder holds just what it held before: the source if it was written, or
        // nothing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
            sourceExists ? QStringList { QStringLiteral("informe.pdf") } : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestNaming)
#include "tst_naming.moc"
