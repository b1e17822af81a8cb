// The window program's command line: what each one asks for, and what the built program answers
// without a display.
#include "Version.h"
#include "app/Arguments.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;
using app::ScreenKind;
using Kind = app::WindowRequest::Kind;

// Registers the two enums with the meta-type system, so QTest columns can hold them and QTEST can
// compare them.
Q_DECLARE_METATYPE(app::ScreenKind)
Q_DECLARE_METATYPE(app::WindowRequest::Kind)

namespace {

// Builds the argument list from C strings as raw bytes, the form parseWindowArguments takes. Rows
// that already hold QByteArray values, such as tagged names, pass a braced list instead.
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
// The three constants differ only in letter case. The rows that use them pin that a tagged name is
// recognised whatever the case of its hex digits.
constexpr const char *Mixed = "d41D8cd98F00b204E9800998ecF8427e";

// Joins the parts around a digest. For example, tagged("informe_", Upper, ".pdf") gives
// "informe_", then the 32 upper-case digits, then ".pdf". Rows vary `before` and `after` to pin
// where a digest must sit to count.
QByteArray tagged(const char *before, const char *digest, const char *after)
{
    return QByteArray(before) + digest + after;
}

} // namespace

// Table-driven checks of app::parseWindowArguments and app::windowHelpText, plus one check that
// runs the built program with no display.
class TestArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the arguments, the request kind, the screen, the exact path bytes, and the
    // path as shown text.
    void opens_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ScreenKind>("screen");
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QString>("file");
        // Adds a row directly. It is used where the shown text is not simply the bytes read as
        // UTF-8.
        const auto row = [](const char *name, const QByteArrayList &arguments, Kind kind, ScreenKind screen,
                             const QByteArray &bytes, const QString &text) {
            QTest::newRow(name) << arguments << kind << screen << bytes << text;
        };
        // Shorthand for an OpenScreen row whose shown text is the bytes decoded as UTF-8, so it is
        // only used for names that decode cleanly.
        const auto screen = [&](const char *name, const QByteArrayList &arguments, ScreenKind which,
                                const QByteArray &bytes) {
            row(name, arguments, Kind::OpenScreen, which, bytes, QString::fromUtf8(bytes));
        };

        // With no arguments the request is the menu. opens() compares the screen column only when
        // the kind is OpenScreen.
        row("nothing: the menu", {}, Kind::Menu, ScreenKind::Generar, {}, {});

        // The screen named wins over what the name looks like.
        screen("--generar", args({ "--generar", "informe.pdf" }), ScreenKind::Generar, "informe.pdf");
        // The option decides the screen: this untagged name would pick Generar on its own.
        screen("--corroborar on an untagged name", args({ "--corroborar", "informe.pdf" }),
            ScreenKind::Corroborar, "informe.pdf");
        // Used alone, this name picks Corroborar ("upper-case digest"), so the next two rows show
        // an explicit option overriding the name. The second shows the option may also follow the
        // file.
        const QByteArray taggedPdf = tagged("informe_", Upper, ".pdf");
        screen(
            "--consultar on a tagged name", { "--consultar", taggedPdf }, ScreenKind::Consultar, taggedPdf);
        screen("--generar on a tagged name", { taggedPdf, "--generar" }, ScreenKind::Generar, taggedPdf);
        // Repeating the same screen option is accepted; two different screens are refused ("two
        // screens").
        screen("same screen twice", args({ "--corroborar", "a.txt", "--corroborar" }), ScreenKind::Corroborar,
            "a.txt");
        // A whole word after one dash is accepted as a long option; letters are not bundled ("-hv"
        // is refused).
        screen("single dash long option", args({ "-consultar", "a.txt" }), ScreenKind::Consultar, "a.txt");
        // A desktop action started without a file still opens its screen.
        screen("screen without a file", args({ "--consultar" }), ScreenKind::Consultar, {});

        // A file alone: its name decides.
        screen("plain name", args({ "informe.pdf" }), ScreenKind::Generar, "informe.pdf");
        // The digest follows "_" and ends where the first dot begins, so the name picks
        // Corroborar.
        screen("upper-case digest", { taggedPdf }, ScreenKind::Corroborar, taggedPdf);
        screen("lower-case digest", { tagged("informe_", Lower, ".pdf") }, ScreenKind::Corroborar,
            tagged("informe_", Lower, ".pdf"));
        // Only the last path component is examined, and its stem ends at the first dot, so
        // "copia_" plus the digest before ".tar.gz" still counts.
        screen("mixed-case digest, two extensions, in a folder",
            { tagged("/datos/copia_", Mixed, ".tar.gz") }, ScreenKind::Corroborar,
            tagged("/datos/copia_", Mixed, ".tar.gz"));
        // No prefix is needed: a stem that is exactly the digest is tagged.
        screen("digest is the whole stem", { tagged("", Lower, ".txt") }, ScreenKind::Corroborar,
            tagged("", Lower, ".txt"));
        // Here the stem before the first dot is "informe", so the digest after it does not count.
        // Together with the ".tar.gz" row, this pins that the stem ends at the first dot.
        screen("digest after the first dot", { tagged("informe.", Lower, ".pdf") }, ScreenKind::Generar,
            tagged("informe.", Lower, ".pdf"));
        // Without any dot after the digest, the name is not tagged.
        screen("digest without any dot", { tagged("informe_", Lower, "") }, ScreenKind::Generar,
            tagged("informe_", Lower, ""));
        // A digest in a folder name does not count; only the last component does.
        screen("digest in a folder only", { tagged("/datos/", Lower, ".d/informe.pdf") }, ScreenKind::Generar,
            tagged("/datos/", Lower, ".d/informe.pdf"));
        // 31 hex digits, or a non-hex letter in the 32nd place (next row), leave the name
        // untagged.
        screen("31 digits", args({ "informe_d41d8cd98f00b204e9800998ecf8427.pdf" }), ScreenKind::Generar,
            "informe_d41d8cd98f00b204e9800998ecf8427.pdf");
        screen("a letter past f", args({ "informe_d41d8cd98f00b204e9800998ecf8427g.pdf" }),
            ScreenKind::Generar, "informe_d41d8cd98f00b204e9800998ecf8427g.pdf");
        // A name that starts with a dot followed by the digest picks Generar, like the name
        // without any dot.
        screen("hidden file", { tagged(".", Lower, "") }, ScreenKind::Generar, tagged(".", Lower, ""));

        // File managers hand over addresses: the path's exact bytes, percent escapes undone.
        screen("file address", args({ "file:///datos/informe%20final.pdf" }), ScreenKind::Generar,
            "/datos/informe final.pdf");
        // A "localhost" host is treated like an empty host, leaving only the path.
        screen("file address on localhost", args({ "file://localhost/datos/a.txt" }), ScreenKind::Generar,
            "/datos/a.txt");
        // An escape that yields a byte that is not UTF-8 keeps that byte in fileBytes. The shown
        // text carries U+FFFD in its place, which is why row is used instead of screen.
        row("file address not in UTF-8", args({ "file:///datos/a%FF.txt" }), Kind::OpenScreen,
            ScreenKind::Generar, "/datos/a\xff.txt", u"/datos/a\uFFFD.txt"_s);
        // An address with another host is not turned into a local path; the whole argument becomes
        // the file name.
        screen("another machine's address is a name", args({ "file://otra/datos/a.txt" }),
            ScreenKind::Generar, "file://otra/datos/a.txt");
        // A list of digests named with a screen is one more file for that screen.
        screen("--generar on a list", args({ "--generar", "lista.md5" }), ScreenKind::Generar, "lista.md5");
        // "--" ends option parsing, so a name starting with a dash becomes a file.
        screen("-- lets a dash name through", args({ "--", "-informe.pdf" }), ScreenKind::Generar,
            "-informe.pdf");
        // A lone "-" is a file name, not an option.
        screen("lone dash is a file", args({ "-" }), ScreenKind::Generar, "-");
        // UTF-8 letters before the digest do not stop the name from being tagged.
        screen("UTF-8 name", { tagged("a\xc3\xb1o_", Lower, ".pdf") }, ScreenKind::Corroborar,
            tagged("a\xc3\xb1o_", Lower, ".pdf"));
        // Bytes that are not UTF-8 reach the file as they are; only the shown text has a stand-in.
        row("name not in UTF-8", args({ "informe\xff.pdf" }), Kind::OpenScreen, ScreenKind::Generar,
            "informe\xff.pdf", u"informe\uFFFD.pdf"_s);
        // A byte that is not UTF-8 before the digest still leaves the name tagged. The shown text
        // replaces only that byte, and the digits come through unchanged.
        row("tagged name not in UTF-8", { tagged("a\xe9_", Upper, ".pdf") }, Kind::OpenScreen,
            ScreenKind::Corroborar, tagged("a\xe9_", Upper, ".pdf"),
            u"a\uFFFD_"_s + QLatin1StringView(Upper) + u".pdf"_s);
    }
    // Parses the arguments and compares every field the row gives.
    void opens()
    {
        QFETCH(QByteArrayList, arguments);
        const app::WindowRequest request = app::parseWindowArguments(arguments);
        // Any request text means help, a version or a refusal. An opening row must carry none, and
        // the text is printed if it does.
        QVERIFY2(request.text.isEmpty(), qPrintable(request.text));
        QTEST(request.kind, "kind");
        // The screen is compared only for OpenScreen; the menu row's screen column is never read.
        if (request.kind == Kind::OpenScreen)
            QTEST(request.screen, "screen");
        QTEST(request.fileBytes, "fileBytes");
        QTEST(request.file, "file");
    }

    // Several files, or lists, go to the many-files window, with the screen asked for if any.
    void opensMany_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        // Whether an option named a screen; the screen column is compared only when it did.
        QTest::addColumn<bool>("screenChosen");
        QTest::addColumn<ScreenKind>("screen");
        QTest::addColumn<bool>("lists");
        QTest::addColumn<QByteArrayList>("files");
        // Two names without an option go to the many-files window with no screen chosen.
        QTest::newRow("two files") << args({ "a.pdf", "b.pdf" }) << false << ScreenKind::Consultar << false
                                   << args({ "a.pdf", "b.pdf" });
        QTest::newRow("--generar, three files")
            << args({ "--generar", "a.pdf", "b.pdf", "c" }) << true << ScreenKind::Generar << false
            << args({ "a.pdf", "b.pdf", "c" });
        // Names after "--" join the same file list, and a name starting with a dash is kept.
        QTest::newRow("--corroborar, a file after --")
            << args({ "--corroborar", "a.pdf", "--", "-b.pdf" }) << true << ScreenKind::Corroborar << false
            << args({ "a.pdf", "-b.pdf" });
        // Addresses are decoded to path bytes; an escaped byte that is not UTF-8 stays raw.
        QTest::newRow("file addresses")
            << args({ "file:///d/a%20b.txt", "file:///d/%E9.txt" }) << false << ScreenKind::Consultar << false
            << args({ "/d/a b.txt", "/d/\xe9.txt" });
        // A single list name goes to the many-files window with lists set, while a single plain
        // file opens a screen.
        QTest::newRow("a list") << args({ "lista.md5" }) << false << ScreenKind::Consultar << true
                                << args({ "lista.md5" });
        // --varios opens the many-files window even with no names, or with one name in the next
        // row.
        QTest::newRow("--varios alone")
            << args({ "--varios" }) << false << ScreenKind::Consultar << false << args({});
        QTest::newRow("--varios, one file")
            << args({ "--varios", "a.pdf" }) << false << ScreenKind::Consultar << false << args({ "a.pdf" });
        QTest::newRow("--varios --generar, one file") << args({ "--varios", "--generar", "a.pdf" }) << true
                                                      << ScreenKind::Generar << false << args({ "a.pdf" });
        // List extensions match in any case, and are checked after an address is decoded.
        QTest::newRow("a list in capitals, as an address")
            << args({ "file:///d/SUMAS.MD5" }) << false << ScreenKind::Consultar << true
            << args({ "/d/SUMAS.MD5" });
        QTest::newRow("two lists") << args({ "a.md5", "b.md5" }) << false << ScreenKind::Consultar << true
                                   << args({ "a.md5", "b.md5" });
        // Lists are set only when every name is a list; one plain file makes all of them files.
        QTest::newRow("a list and a file are files")
            << args({ "a.md5", "b.pdf" }) << false << ScreenKind::Consultar << false
            << args({ "a.md5", "b.pdf" });
        // Other digest lists are recognised by their name or extension: SHA256SUMS, b2sums,
        // .sha512sum and .SHA1.
        QTest::newRow("lists of other digests, by their names")
            << args({ "SHA256SUMS", "d/b2sums", "x.sha512sum", "y.SHA1" }) << false << ScreenKind::Consultar
            << true << args({ "SHA256SUMS", "d/b2sums", "x.sha512sum", "y.SHA1" });
        // The list word must be the whole name or the last extension; a further suffix makes the
        // name a plain file.
        QTest::newRow("a name that only looks like one is a file")
            << args({ "SHA256SUMS.txt", "b.sha256.pdf" }) << false << ScreenKind::Consultar << false
            << args({ "SHA256SUMS.txt", "b.sha256.pdf" });
        // --comprobar treats every name as a list whatever it is called, and chooses no screen.
        QTest::newRow("--comprobar on any name")
            << args({ "--comprobar", "sumas.txt", "b.pdf" }) << false << ScreenKind::Consultar << true
            << args({ "sumas.txt", "b.pdf" });
        // A screen option treats lists as files for that screen, so lists is false.
        QTest::newRow("--consultar on lists") << args({ "--consultar", "a.md5", "b.md5" }) << true
                                              << ScreenKind::Consultar << false << args({ "a.md5", "b.md5" });
    }
    // Every row here must parse as OpenMany with no text. The file column is compared with
    // manyBytes, the raw bytes of each name.
    void opensMany()
    {
        QFETCH(QByteArrayList, arguments);
        const app::WindowRequest request = app::parseWindowArguments(arguments);
        QVERIFY2(request.text.isEmpty(), qPrintable(request.text));
        QCOMPARE(request.kind, Kind::OpenMany);
        QTEST(request.screenChosen, "screenChosen");
        if (request.screenChosen)
            QTEST(request.screen, "screen");
        QTEST(request.lists, "lists");
        QTEST(request.manyBytes, "files");
    }

    // textMentions is a piece the request text must contain, not the whole text.
    void answersOrRefuses_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("textMentions");
        const auto row = [](const char *name, const QByteArrayList &arguments, Kind kind,
                             const QString &mention) { QTest::newRow(name) << arguments << kind << mention; };
        const QString usage = u"Uso: marbeto"_s;
        // The version comes from the build macro, so the check follows the built version.
        const QString version = QStringLiteral(MARBETO_VERSION);
        row("-h", args({ "-h" }), Kind::Help, usage);
        row("--help", args({ "--help" }), Kind::Help, usage);
        row("--ayuda", args({ "--ayuda" }), Kind::Help, usage);
        row("-v", args({ "-v" }), Kind::Version, version);
        row("--version", args({ "--version" }), Kind::Version, version);
        // Help takes precedence over an unknown option that would otherwise be refused, and over a
        // version request in the next row.
        row("help wins over an unknown option", args({ "--borrar", "--ayuda" }), Kind::Help, usage);
        row("help wins over version", args({ "-v", "-h" }), Kind::Help, usage);
        // The version request takes precedence over several files, which alone would open the
        // many-files window.
        row("version wins over a second file", args({ "a.pdf", "b.pdf", "--version" }), Kind::Version,
            version);

        row("unknown long option", args({ "--borrar", "a.pdf" }), Kind::UsageError, u"«--borrar»"_s);
        row("unknown short option", args({ "a.pdf", "-x" }), Kind::UsageError, u"«-x»"_s);
        row("letters are not bundled", args({ "-hv" }), Kind::UsageError, u"«-hv»"_s);
        // An empty name is refused, whether alone ("empty file name") or among others.
        row("empty name among several", args({ "a.pdf", "" }), Kind::UsageError, u"vacío"_s);
        row("two screens", args({ "--generar", "--consultar", "a.pdf" }), Kind::UsageError,
            u"una sola pantalla"_s);
        // A value joined with "=" is not split; the whole word is named as unknown.
        row("value joined with =", args({ "--generar=a.pdf" }), Kind::UsageError, u"«--generar=a.pdf»"_s);
        row("empty file name", args({ "" }), Kind::UsageError, u"vacío"_s);
        // --comprobar needs at least one name, and cannot be combined with a screen option (next
        // row).
        row("--comprobar without a list", args({ "--comprobar" }), Kind::UsageError, u"listas"_s);
        row("--comprobar with a screen", args({ "--comprobar", "--generar", "a.md5" }), Kind::UsageError,
            u"--comprobar"_s);
    }
    // Whether a row is answered or refused, the request never carries a file: fileBytes stays
    // empty.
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
        // For each option, the help must name it and the parser must accept it on its own.
        for (const char *option : { "--generar", "--corroborar", "--consultar", "--varios", "-h", "--help",
                 "--ayuda", "-v", "--version" }) {
            QVERIFY2(help.contains(QLatin1StringView(option)), option);
            QVERIFY2(app::parseWindowArguments({ QByteArray(option) }).kind != Kind::UsageError, option);
        }
    }

    // The built program answers before it looks for a display.
    void withoutDisplay_data()
    {
        // The exit status is 0 for help or version, 2 for a usage error, and 1 when a window is
        // needed but no display exists.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("errMentions");
        // The version is printed on standard output followed by a newline; help prints
        // windowHelpText as UTF-8.
        QTest::newRow("version") << QStringList { u"--version"_s } << 0 << QByteArray(MARBETO_VERSION "\n")
                                 << QByteArray();
        QTest::newRow("help") << QStringList { u"-h"_s } << 0 << app::windowHelpText().toUtf8()
                              << QByteArray();
        QTest::newRow("unknown option")
            << QStringList { u"--borrar"_s } << 2 << QByteArray()
            << QByteArray("marbeto: opci\xc3\xb3n desconocida: \xc2\xab--borrar\xc2\xbb");
        // The literal is split after the hex escape because the "f" that follows would otherwise
        // extend the escape.
        QTest::newRow("second file: a window") << QStringList { u"a.pdf"_s, u"b.pdf"_s } << 1 << QByteArray()
                                               << QByteArray("escritorio gr\xc3\xa1"
                                                             "fico");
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
        // Removing these variables leaves Qt no display or platform to use, so anything that needs
        // a window fails.
        for (const QString &name : { u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s })
            environment.remove(name);
        // Fixes a UTF-8 locale so messages reach standard error as the UTF-8 bytes the rows
        // expect.
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        process.setProcessEnvironment(environment);
        // MARBETO_PROGRAM is the path of the built program. The wait is bounded at 60 seconds, and
        // a crash fails the NormalExit check.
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

// The parser tests need no GUI, so a core application is enough here.
QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
