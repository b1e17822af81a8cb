// The window program's command line: what each one asks for, and what the built program answers
// without a display.
#include "Version.h"
#include "app/Arguments.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;
using app::Screen;
using Kind = app::WindowRequest::Kind;

Q_DECLARE_METATYPE(app::Screen)
Q_DECLARE_METATYPE(app::WindowRequest::Kind)

namespace {

QByteArrayList args(std::initializer_list<const char *> words)
{
    QByteArrayList result;
    for (const char *word : words)
        result.append(QByteArray(word));
    return result;
}

// Digests as a tagged name carries them: lower case as md5sum writes them, upper case as generation
// writes them, and a mix.
constexpr const char *Lower = "d41d8cd98f00b204e9800998ecf8427e";
constexpr const char *Upper = "D41D8CD98F00B204E9800998ECF8427E";
constexpr const char *Mixed = "d41D8cd98F00b204E9800998ecF8427e";

QByteArray tagged(const char *before, const char *digest, const char *after)
{
    return QByteArray(before) + digest + after;
}

} // namespace

class TestArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opens_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QString>("file");
        const auto row = [](const char *name, const QByteArrayList &arguments, Kind kind, Screen screen,
                             const QByteArray &bytes, const QString &text) {
            QTest::newRow(name) << arguments << kind << screen << bytes << text;
        };
        const auto screen
            = [&](const char *name, const QByteArrayList &arguments, Screen which, const QByteArray &bytes) {
                  row(name, arguments, Kind::OpenScreen, which, bytes, QString::fromUtf8(bytes));
              };

        row("nothing: the menu", {}, Kind::Menu, Screen::Generar, {}, {});

        // The screen named wins over what the name looks like.
        screen("--generar", args({ "--generar", "informe.pdf" }), Screen::Generar, "informe.pdf");
        screen("--corroborar on an untagged name", args({ "--corroborar", "informe.pdf" }),
            Screen::Corroborar, "informe.pdf");
        const QByteArray taggedPdf = tagged("informe_", Upper, ".pdf");
        screen("--consultar on a tagged name", { "--consultar", taggedPdf }, Screen::Consultar, taggedPdf);
        screen("--generar on a tagged name", { taggedPdf, "--generar" }, Screen::Generar, taggedPdf);
        screen("same screen twice", args({ "--corroborar", "a.txt", "--corroborar" }), Screen::Corroborar,
            "a.txt");
        screen("single dash long option", args({ "-consultar", "a.txt" }), Screen::Consultar, "a.txt");
        // A desktop action started without a file still opens its screen.
        screen("screen without a file", args({ "--consultar" }), Screen::Consultar, {});

        // A file alone: its name decides.
        screen("plain name", args({ "informe.pdf" }), Screen::Generar, "informe.pdf");
        screen("upper-case digest", { taggedPdf }, Screen::Corroborar, taggedPdf);
        screen("lower-case digest", { tagged("informe_", Lower, ".pdf") }, Screen::Corroborar,
            tagged("informe_", Lower, ".pdf"));
        screen("mixed-case digest, two extensions, in a folder",
            { tagged("/datos/copia_", Mixed, ".tar.gz") }, Screen::Corroborar,
            tagged("/datos/copia_", Mixed, ".tar.gz"));
        screen("digest is the whole stem", { tagged("", Lower, ".txt") }, Screen::Corroborar,
            tagged("", Lower, ".txt"));
        screen("digest after the first dot", { tagged("informe.", Lower, ".pdf") }, Screen::Generar,
            tagged("informe.", Lower, ".pdf"));
        screen("digest without any dot", { tagged("informe_", Lower, "") }, Screen::Generar,
            tagged("informe_", Lower, ""));
        screen("digest in a folder only", { tagged("/datos/", Lower, ".d/informe.pdf") }, Screen::Generar,
            tagged("/datos/", Lower, ".d/informe.pdf"));
        screen("31 digits", args({ "informe_d41d8cd98f00b204e9800998ecf8427.pdf" }), Screen::Generar,
            "informe_d41d8cd98f00b204e9800998ecf8427.pdf");
        screen("a letter past f", args({ "informe_d41d8cd98f00b204e9800998ecf8427g.pdf" }), Screen::Generar,
            "informe_d41d8cd98f00b204e9800998ecf8427g.pdf");
        screen("hidden file", { tagged(".", Lower, "") }, Screen::Generar, tagged(".", Lower, ""));

        screen(
            "-- lets a dash name through", args({ "--", "-informe.pdf" }), Screen::Generar, "-informe.pdf");
        screen("lone dash is a file", args({ "-" }), Screen::Generar, "-");
        screen("UTF-8 name", { tagged("a\xc3\xb1o_", Lower, ".pdf") }, Screen::Corroborar,
            tagged("a\xc3\xb1o_", Lower, ".pdf"));
        // Bytes that are not UTF-8 reach the file as they are; only the shown text has a stand-in.
        row("name not in UTF-8", args({ "informe\xff.pdf" }), Kind::OpenScreen, Screen::Generar,
            "informe\xff.pdf", u"informe\uFFFD.pdf"_s);
        row("tagged name not in UTF-8", { tagged("a\xe9_", Upper, ".pdf") }, Kind::OpenScreen,
            Screen::Corroborar, tagged("a\xe9_", Upper, ".pdf"),
            u"a\uFFFD_"_s + QLatin1StringView(Upper) + u".pdf"_s);
    }
    void opens()
    {
        QFETCH(QByteArrayList, arguments);
        const app::WindowRequest request = app::parseWindowArguments(arguments);
        QVERIFY2(request.text.isEmpty(), qPrintable(request.text));
        QTEST(request.kind, "kind");
        if (request.kind == Kind::OpenScreen)
            QTEST(request.screen, "screen");
        QTEST(request.fileBytes, "fileBytes");
        QTEST(request.file, "file");
    }

    void answersOrRefuses_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("textMentions");
        const auto row = [](const char *name, const QByteArrayList &arguments, Kind kind,
                             const QString &mention) { QTest::newRow(name) << arguments << kind << mention; };
        const QString usage = u"Uso: marbeto"_s;
        const QString version = QStringLiteral(MARBETO_VERSION);
        row("-h", args({ "-h" }), Kind::Help, usage);
        row("--help", args({ "--help" }), Kind::Help, usage);
        row("--ayuda", args({ "--ayuda" }), Kind::Help, usage);
        row("-v", args({ "-v" }), Kind::Version, version);
        row("--version", args({ "--version" }), Kind::Version, version);
        row("help wins over an unknown option", args({ "--borrar", "--ayuda" }), Kind::Help, usage);
        row("help wins over version", args({ "-v", "-h" }), Kind::Help, usage);
        row("version wins over a second file", args({ "a.pdf", "b.pdf", "--version" }), Kind::Version,
            version);

        row("unknown long option", args({ "--borrar", "a.pdf" }), Kind::UsageError, u"«--borrar»"_s);
        row("unknown short option", args({ "a.pdf", "-x" }), Kind::UsageError, u"«-x»"_s);
        row("letters are not bundled", args({ "-hv" }), Kind::UsageError, u"«-hv»"_s);
        row("second file", args({ "a.pdf", "b.pdf" }), Kind::UsageError, u"«b.pdf»"_s);
        row("second file after --", args({ "--generar", "a.pdf", "--", "-b.pdf" }), Kind::UsageError,
            u"«-b.pdf»"_s);
        row("two screens", args({ "--generar", "--consultar", "a.pdf" }), Kind::UsageError,
            u"una sola pantalla"_s);
        row("value joined with =", args({ "--generar=a.pdf" }), Kind::UsageError, u"«--generar=a.pdf»"_s);
        row("empty file name", args({ "" }), Kind::UsageError, u"vacío"_s);
    }
    void answersOrRefuses()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QString, textMentions);
        const app::WindowRequest request = app::parseWindowArguments(arguments);
        QTEST(request.kind, "kind");
        QVERIFY2(request.text.contains(textMentions), qPrintable(request.text));
        QVERIFY(request.fileBytes.isEmpty());
    }

    // The help text and the parser name the same options.
    void helpNamesEveryOption()
    {
        const QString help = app::windowHelpText();
        for (const char *option :
            { "--generar", "--corroborar", "--consultar", "-h", "--help", "--ayuda", "-v", "--version" }) {
            QVERIFY2(help.contains(QLatin1StringView(option)), option);
            QVERIFY2(app::parseWindowArguments({ QByteArray(option) }).kind != Kind::UsageError, option);
        }
    }

    // The built program answers before it looks for a display.
    void withoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("errMentions");
        QTest::newRow("version") << QStringList { u"--version"_s } << 0 << QByteArray(MARBETO_VERSION "\n")
                                 << QByteArray();
        QTest::newRow("help") << QStringList { u"-h"_s } << 0 << app::windowHelpText().toUtf8()
                              << QByteArray();
        QTest::newRow("unknown option")
            << QStringList { u"--borrar"_s } << 2 << QByteArray()
            << QByteArray("marbeto: opci\xc3\xb3n desconocida: \xc2\xab--borrar\xc2\xbb");
        QTest::newRow("second file") << QStringList { u"a.pdf"_s, u"b.pdf"_s } << 2 << QByteArray()
                                     << QByteArray("Uso: marbeto");
        // What needs a window still needs the display.
        QTest::newRow("menu") << QStringList() << 1 << QByteArray()
                              << QByteArray("escritorio gr\xc3\xa1"
                                            "fico");
        QTest::newRow("a screen") << QStringList { u"--generar"_s, u"a.pdf"_s } << 1 << QByteArray()
                                  << QByteArray("escritorio gr\xc3\xa1"
                                                "fico");
    }
    void withoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : { u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s })
            environment.remove(name);
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MARBETO_PROGRAM), arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QByteArray err = process.readAllStandardError();
        QTEST(process.exitCode(), "status");
        QTEST(process.readAllStandardOutput(), "out");
        QFETCH(QByteArray, errMentions);
        QVERIFY2(err.contains(errMentions), err.constData());
    }
};

QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
