/*
 * Data-driven Qt tests for the mdl_general helpers and util::Valido_Caracter: each `_data` slot
 * declares columns and rows, and QtTest runs the matching slot once per row after QFETCH pulls its
 * values. Routines that would ask Windows for a folder or a short path are handed lambdas that
 * record the buffer and size they receive, write a canned answer with writeAnswer and return a
 * count. This lets the tests run on any system. Rows that expect a failure give the number
 * raisedNumber should report, 0 where the call must return normally.
 */
#include "TestSupport.h"

#include "util/Valido_Caracter.h"
#include "util/mdl_general.h"

#include <QtTest>

#include <functional>

using namespace mdl_general;

namespace {

// One of the routines that replace the first mark of a text.
using MarkRoutine = std::function<QString(QString &)>;

// "x" characters with `mark` at the 1-based `position`, then `tail`.
QString withMarkAt(qsizetype position, QChar mark, const QString &tail = QStringLiteral("z"))
{
    // For example, position 3 with mark ',' gives "xx,z", so the mark sits at 0-based index
    // position - 1.
    return QString(position - 1, u'x') + mark + tail;
}

// Writes `answer` over the start of the buffer as the Windows calls do, a NUL after it when it fits.
void writeAnswer(QString &buffer, const QString &answer)
{
    // The NUL marks where the answer ends, as a caller reading the buffer would expect.
    const QString written = answer + QChar(u'\0');
    // The replaced span and the replacement have the same length, so the buffer keeps its size.
    // With 255 spaces and "/windows", 9 characters become "/windows\0" and 246 spaces remain. An
    // answer of 255 characters or more fills the buffer with no NUL.
    buffer.replace(0, qMin(written.size(), buffer.size()), written.left(buffer.size()));
}

} // namespace

// Registering the std::function type lets it be stored in a QTest column and read back with
// QFETCH.
Q_DECLARE_METATYPE(MarkRoutine)

class TestMdlGeneral : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The count returned by the callback decides how much of the buffer is used, as the "count 0"
    // row shows by writing an answer that is still ignored.
    void directorioWindows_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << native("/windows") << 8 << native("/windows/");
        QTest::newRow("already ends with separator") << native("/windows/") << 9 << native("/windows/");
        QTest::newRow("count 0 wins over the buffer") << native("/windows") << 0 << QString();
        // A count without a NUL in the buffer: the 255 spaces are trimmed by Agregar_Barra.
        QTest::newRow("count but nothing written") << QString() << 300 << Sep;
    }
    void directorioWindows()
    {
        QFETCH(QString, answer);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QString asked;
        int askedSize = 0;
        // The buffer is copied before anything is written, so the checks below see what
        // Directorio_Windows handed in: 255 spaces and a size of 255.
        const QString result = Directorio_Windows([&](QString &buffer, int size) {
            asked = buffer;
            askedSize = size;
            // An empty answer leaves the buffer as 255 spaces with no NUL at all, which the last
            // data row relies on.
            if (!answer.isEmpty())
                writeAnswer(buffer, answer);
            return count;
        });
        QCOMPARE(result, expected);
        QCOMPARE(asked, QString(255, u' '));
        QCOMPARE(askedSize, 255);
    }

    // Without a callback, both routines are expected to fail softly off Windows. Path_Corto
    // returns only the separator and, unlike the pathCorto rows, leaves its non-ASCII argument
    // unchanged.
    void systemWithoutWindowsFolder()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has a Windows folder");
#else
        QCOMPARE(Directorio_Windows(), QString());
        QString path = QStringLiteral("/datos/año");
        QCOMPARE(Path_Corto(path), Sep);
        QCOMPARE(path, QStringLiteral("/datos/año"));
#endif
    }

    // The limit concerns where the first NUL sits, not the text's length. A NUL at 1-based 32767
    // cuts normally, one at 32768 fails with error 6, and 40000 characters without a NUL come back
    // whole.
    void cortarNulo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("error");
        const QChar nul(u'\0');
        QTest::newRow("no NUL") << "abc"
                                << "abc" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("starts with NUL") << QString(nul) + "abc"
                                         << "" << 0;
        QTest::newRow("first of two NULs") << "ab" + QString(nul) + "c" + nul << "ab" << 0;
        QTest::newRow("NUL at 32767") << withMarkAt(32767, nul) << QString(32766, u'x') << 0;
        QTest::newRow("NUL at 32768") << withMarkAt(32768, nul) << QString() << 6;
        QTest::newRow("long text without NUL") << QString(40000, u'x') << QString(40000, u'x') << 0;
    }
    void cortarNulo()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, error);
        // The preset value shows whether the assignment ran; when an error is raised, Cortar_Nulo
        // never returns a value to store.
        QString result = QStringLiteral("untouched");
        QCOMPARE(raisedNumber([&] { result = Cortar_Nulo(text); }), error);
        if (error == 0)
            QCOMPARE(result, expected);
        else
            QCOMPARE(result, QStringLiteral("untouched"));
    }

    // Only trailing spaces are dropped, and only when a separator is added. A text already ending
    // in a separator before its spaces is kept as it is, and a tab counts as content.
    void agregarBarra_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no separator") << native("/datos") << native("/datos/");
        QTest::newRow("trailing spaces go") << native("/datos  ") << native("/datos/");
        QTest::newRow("separator before spaces stays as is") << native("/datos/  ") << native("/datos/  ");
        QTest::newRow("already ends with separator") << native("/datos/") << native("/datos/");
        QTest::newRow("empty") << "" << Sep;
        QTest::newRow("spaces only") << "   " << Sep;
        QTest::newRow("tab is not trimmed") << native("/datos\t") << native("/datos\t/");
    }
    void agregarBarra()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Agregar_Barra(text);
        QCOMPARE(text, expected);
    }

    // ansiPath is what the callback writes back into the path argument, answer is what it writes
    // into the buffer, and count is how many buffer characters Path_Corto should keep before
    // adding the separator.
    void pathCorto_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ansiPath");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short form") << native("/datos largos") << native("/datos largos")
                                    << native("/DATOSL~1") << 9 << native("/DATOSL~1/");
        QTest::newRow("already ends with separator")
            << native("/datos/") << native("/datos/") << native("/datos/") << 7 << native("/datos/");
        // A count of 3 keeps "/da" from the 6-character answer, and the separator is then
        // appended.
        QTest::newRow("count cuts the buffer")
            << native("/datos") << native("/datos") << native("/datos") << 3 << native("/da/");
        // writeAnswer puts a lone NUL at the start here; with a count of 0 the result is just the
        // separator.
        QTest::newRow("failed call") << native("/nada") << native("/nada") << QString() << 0 << Sep;
        QTest::newRow("path comes back in code-page form")
            << native("/datos/año€") << native("/datos/año?") << native("/DATOS/ANO~1") << 12
            << native("/DATOS/ANO~1/");
    }
    void pathCorto()
    {
        QFETCH(QString, path);
        QFETCH(QString, ansiPath);
        QFETCH(QString, answer);
        QFETCH(int, count);
        QFETCH(QString, expected);
        const QString original = path;
        QString askedPath, askedBuffer;
        int askedSize = 0;
        // The callback overwrites longPath, and the check that `path` equals ansiPath afterwards
        // shows the caller's path is passed by reference and takes the converted form.
        const QString result = Path_Corto(path, [&](QString &longPath, QString &buffer, int size) {
            askedPath = longPath;
            askedBuffer = buffer;
            askedSize = size;
            longPath = ansiPath;
            writeAnswer(buffer, answer);
            return count;
        });
        QCOMPARE(result, expected);
        QCOMPARE(path, ansiPath);
        QCOMPARE(askedPath, original);
        QCOMPARE(askedBuffer, QString(255, u' '));
        QCOMPARE(askedSize, 255);
    }

    // The expected values round down toward negative infinity rather than toward zero. So -2.31
    // gives -2.4, -0.05 gives -0.1 and 0.05 gives 0.0. 1.15 gives 1.1 because 1.15 times 10 is
    // just under 11.5 in binary.
    void truncarDecimal_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("error");
        QTest::newRow("2.37") << 2.37 << 2.3 << 0;
        QTest::newRow("1.15 is 11.499999999999998 tenths") << 1.15 << 1.1 << 0;
        QTest::newRow("-2.31 goes down") << -2.31 << -2.4 << 0;
        QTest::newRow("whole") << 5.0 << 5.0 << 0;
        QTest::newRow("already one decimal") << 2.3 << 2.3 << 0;
        QTest::newRow("-0.05") << -0.05 << -0.1 << 0;
        QTest::newRow("0.05") << 0.05 << 0.0 << 0;
        // Ten times 1e308 exceeds the largest double, so error 6 is expected and `result` keeps
        // its initial 0.
        QTest::newRow("tenths beyond a double") << 1e308 << 0.0 << 6;
        QTest::newRow("negative tenths beyond a double") << -1e308 << 0.0 << 6;
    }
    void truncarDecimal()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        QFETCH(int, error);
        double result = 0;
        // result starts at 0 so the error rows, which expect 0.0, also prove nothing was assigned.
        QCOMPARE(raisedNumber([&] { result = Truncar_Decimal(x); }), error);
        // Exact comparison: QCOMPARE on doubles would forgive a last-bit difference.
        QVERIFY2(result == expected, qPrintable(QString::number(result, 'g', 17)));
    }

    // The length test uses the untrimmed text. " 7" has length 2, below 3, so it is trimmed and
    // padded to "007", while " 12" already has length 3 and comes back with its space.
    void completarCeros_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "7" << 3 << "007";
        QTest::newRow("leading space trimmed") << " 7" << 3 << "007";
        QTest::newRow("spaces both sides") << " 7 " << 5 << "00007";
        QTest::newRow("length counted before trimming") << " 12" << 3 << " 12";
        QTest::newRow("longer stays") << "abcd" << 3 << "abcd";
        QTest::newRow("same length") << "abc" << 3 << "abc";
        QTest::newRow("empty") << "" << 2 << "00";
        QTest::newRow("n = 0") << "7" << 0 << "7";
        QTest::newRow("n negative") << "" << -4 << "";
    }
    void completarCeros()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        const QString before = text;
        QCOMPARE(Completar_Ceros(text, n), expected);
        // Completar_Ceros must return a new string and leave its argument alone.
        QCOMPARE(text, before);
    }

    // One table serves three routines; the swap below turns each comma-and-dot row into the right
    // marks for the routine at hand.
    void replaceFirstMark_data()
    {
        QTest::addColumn<MarkRoutine>("routine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("error");
        struct Routine
        {
            const char *name;
            MarkRoutine run;
            QChar from;
            QChar to;
        };
        // Each entry ties a routine to the row-tag prefix and the mark it replaces and writes.
        for (const Routine &routine : { Routine { "Coma_por_Punto", Coma_por_Punto, u',', u'.' },
                 Routine { "Punto_por_Coma", Punto_por_Coma, u'.', u',' },
                 Routine { "Cambiar_Coma_por_Punto", Cambiar_Coma_por_Punto, u',', u'.' } }) {
            // Rows are written with "," as the mark and "." as its replacement, then swapped.
            const auto row = [&](const char *name, const QString &text, const QString &expected, int error) {
                // For Punto_por_Coma, "1,5,7" becomes "1.5.7" and its expected "1.5,7" becomes
                // "1,5.7". The 'x' and 'z' filler is untouched.
                const auto swap = [&](QString s) {
                    for (QChar &c : s)
                        c = c == u',' ? routine.from : c == u'.' ? routine.to : c;
                    return s;
                };
                QTest::addRow("%s: %s", routine.name, name)
                    << routine.run << swap(text) << swap(expected) << error;
            };
            row("first only", "1,5,7", "1.5,7", 0);
            row("none", "15", "15", 0);
            row("empty", "", "", 0);
            row("mark alone", ",", ".", 0);
            row("at the end", "15,", "15.", 0);
            row("at 255", withMarkAt(255, u','), QString(254, u'x') + u'.' + u'z', 0);
            // A first mark at position 256 raises error 6 and leaves the text unchanged, while
            // position 255 is still replaced.
            row("at 256", withMarkAt(256, u','), withMarkAt(256, u','), 6);
            // The later mark is not replaced either: a first mark past the limit stops the routine
            // rather than moving on to the next mark.
            row("first at 256, another after", withMarkAt(256, u',', QStringLiteral(",z")),
                withMarkAt(256, u',', QStringLiteral(",z")), 6);
        }
    }
    void replaceFirstMark()
    {
        QFETCH(MarkRoutine, routine);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, error);
        QString result = QStringLiteral("untouched");
        QCOMPARE(raisedNumber([&] { result = routine(text); }), error);
        // The routines change their argument in place, so the text is checked as well as the
        // return value. On error, the text must equal the unchanged input.
        QCOMPARE(text, expected);
        QCOMPARE(result, error == 0 ? expected : QStringLiteral("untouched"));
    }

    // Only U+0020 becomes a hyphen; tabs and no-break spaces are kept.
    void espacioPorGuion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every space") << "a b  c"
                                     << "a-b--c";
        QTest::newRow("tab stays") << "a\tb"
                                   << "a\tb";
        QTest::newRow("no-break space stays") << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b");
        QTest::newRow("spaces at the ends") << " a "
                                            << "-a-";
        QTest::newRow("empty") << ""
                               << "";
    }
    void espacioPorGuion()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString before = text;
        QCOMPARE(Espacio_por_Guion(text), expected);
        QCOMPARE(text, before);
    }

    // which equal to 1 selects the part after the last separator, and any other value (2, 0, -1)
    // selects the part before it. Paths with no separator, or only a root one, give an empty
    // string either way.
    void partePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << native("/datos/informe.pdf") << 1 << "informe.pdf";
        QTest::newRow("folder with 2") << native("/datos/informe.pdf") << 2 << native("/datos");
        QTest::newRow("folder with 0") << native("/datos/informe.pdf") << 0 << native("/datos");
        QTest::newRow("folder with -1") << native("/datos/informe.pdf") << -1 << native("/datos");
        QTest::newRow("last separator") << native("/a/b/c.txt") << 2 << native("/a/b");
        QTest::newRow("ends with separator, 1") << native("/datos/") << 1 << "";
        QTest::newRow("ends with separator, 2") << native("/datos/") << 2 << native("/datos");
        QTest::newRow("root, 1") << Sep << 1 << "";
        QTest::newRow("root, 2") << Sep << 2 << "";
        QTest::newRow("no separator, 1") << "informe.pdf" << 1 << "";
        QTest::newRow("no separator, 2") << "informe.pdf" << 2 << "";
    }
    void partePath()
    {
        QFETCH(QString, path);
        QFETCH(int, which);
        QFETCH(QString, expected);
        QCOMPARE(Parte_Path(path, which), expected);
    }

    // The hash is the text between the last underscore and the first dot after it. A missing
    // underscore returns empty quietly, but an underscore with no later dot raises error 5.
    void hashDeNombre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("error");
        QTest::newRow("tagged") << "informe_ABC.pdf"
                                << "ABC" << 0;
        QTest::newRow("last underscore") << "a_b_c.txt"
                                         << "c" << 0;
        QTest::newRow("first dot after it") << "informe_ABC.tar.gz"
                                            << "ABC" << 0;
        QTest::newRow("nothing between") << "informe_.pdf"
                                         << "" << 0;
        QTest::newRow("no underscore") << "informe.pdf"
                                       << "" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("no dot") << "informe_ABC"
                                << "" << 5;
        QTest::newRow("dot only before the underscore") << "a.b_c"
                                                        << "" << 5;
    }
    void hashDeNombre()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(int, error);
        QString result;
        QCOMPARE(raisedNumber([&] { result = Hash_de_Nombre(name); }), error);
        QCOMPARE(result, expected);
    }

    // Digits 48 to 57 and backspace 8 are returned as they are, and everything else returns 0.
    // Lower-case letters are still raised to upper case in the argument: 97 becomes 65, 0xE0
    // becomes 0xC0. Codes outside 0 to 255 raise error 5.
    void validoCaracter_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("teclaAfter");
        QTest::addColumn<int>("error");
        QTest::newRow("5") << 53 << 53 << 53 << 0;
        QTest::newRow("0") << 48 << 48 << 48 << 0;
        QTest::newRow("9") << 57 << 57 << 57 << 0;
        QTest::newRow("backspace") << 8 << 8 << 8 << 0;
        QTest::newRow("a becomes A") << 97 << 0 << 65 << 0;
        QTest::newRow("enter") << 13 << 0 << 13 << 0;
        QTest::newRow("/ before 0") << 47 << 0 << 47 << 0;
        QTest::newRow(": after 9") << 58 << 0 << 58 << 0;
        QTest::newRow("NUL") << 0 << 0 << 0 << 0;
        QTest::newRow("a grave becomes A grave") << 0xE0 << 0 << 0xC0 << 0;
        // The upper case of 0xFF lies outside 0 to 255, so the key stays 0xFF.
        QTest::newRow("y diaeresis has no upper case in Latin-1") << 0xFF << 0 << 0xFF << 0;
        QTest::newRow("256 has no character") << 256 << 0 << 256 << 5;
        QTest::newRow("negative") << -1 << 0 << -1 << 5;
    }
    void validoCaracter()
    {
        QFETCH(int, tecla);
        QFETCH(int, result);
        QFETCH(int, teclaAfter);
        QFETCH(int, error);
        // A qint16 variable is passed so the test can read back what Valido_Caracter writes into
        // its argument.
        qint16 Tecla = qint16(tecla);
        // -99 is not a value the routine returns in these rows, so it shows the error rows never
        // stored a result.
        qint16 got = -99;
        QCOMPARE(raisedNumber([&] { got = util::Valido_Caracter(Tecla); }), error);
        QCOMPARE(int(Tecla), teclaAfter);
        QCOMPARE(int(got), error == 0 ? result : -99);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp rather than a
// header.
QTEST_GUILESS_MAIN(TestMdlGeneral)
#include "tst_mdl_general.moc"
