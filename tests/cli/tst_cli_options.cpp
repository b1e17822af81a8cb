/*
 * Checks cli::parseCommandLine on argument lists as they would follow the program name, calling
 * the parser directly without starting a process. Data rows give the words and what must come
 * back. A Kind of Run comes with the parsed command, flags, job count, algorithm, digest and file
 * list. A UsageError must carry an error text holding a given fragment, and Help or Version are
 * checked by kind alone. Each test function reads only the result's kind, options and error
 * fields.
 */
#include "cli/Options.h"

#include <QtTest>

using cli::Command;
using Kind = cli::ParsedCommandLine::Kind;

// Registering Command and Kind lets QTest use them as column types in addColumn, QFETCH and QTEST.
Q_DECLARE_METATYPE(cli::Command)
Q_DECLARE_METATYPE(cli::ParsedCommandLine::Kind)

class TestCliOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("retag");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("renames");
        // Turns UTF-8 literals into a QStringList, keeping the rows short.
        const auto list = [](std::initializer_list<const char *> words) {
            QStringList result;
            for (const char *word : words)
                result.append(QString::fromUtf8(word));
            return result;
        };
        // jobs is 0 when no -j is given. consultar never renames.
        QTest::newRow("plain") << list({ "consultar", "a.txt", "b.txt" }) << Command::Consultar << false
                               << false << 0 << list({ "a.txt", "b.txt" }) << false;
        // Options may stand before the command word as well as after it. generar renames without
        // being asked.
        QTest::newRow("options before and after the command")
            << list({ "-r", "generar", "-j", "3", "x.pdf" }) << Command::Generar << true << false << 3
            << list({ "x.pdf" }) << true;
        // "-j12" carries its number joined to the letter. --cambiar sets both retag and renames
        // for corroborar.
        QTest::newRow("joined -j and long -r")
            << list({ "corroborar", "--recursivo", "-j12", "--cambiar", "d" }) << Command::Corroborar << true
            << true << 12 << list({ "d" }) << true;
        // Without --cambiar, corroborar leaves renames off.
        QTest::newRow("corroborar alone renames nothing")
            << list({ "corroborar", "d" }) << Command::Corroborar << false << false << 0 << list({ "d" })
            << false;
        // After "--" every word is a file, including ones shaped like options or help flags, so
        // these rows get a Run and not a help answer.
        QTest::newRow("-- makes options files")
            << list({ "consultar", "--", "-r", "--ayuda" }) << Command::Consultar << false << false << 0
            << list({ "-r", "--ayuda" }) << false;
        QTest::newRow("-- makes -h and --help files")
            << list({ "generar", "--", "-h", "--help" }) << Command::Generar << false << false << 0
            << list({ "-h", "--help" }) << true;
        // A lone "-" is a file name, not an option.
        QTest::newRow("lone dash is a file") << list({ "consultar", "-" }) << Command::Consultar << false
                                             << false << 0 << list({ "-" }) << false;
        // Only the first command word picks the command; a later one is a file.
        QTest::newRow("command word later is a file") << list({ "generar", "consultar" }) << Command::Generar
                                                      << false << false << 0 << list({ "consultar" }) << true;
    }
    void accepted()
    {
        QFETCH(QStringList, arguments);
        const auto parsed = cli::parseCommandLine(arguments);
        // Kind is checked first, since the option fields matter only for a run.
        QCOMPARE(parsed.kind, Kind::Run);
        QTEST(parsed.options.command, "command");
        QTEST(parsed.options.recursive, "recursive");
        QTEST(parsed.options.retag, "retag");
        QTEST(parsed.options.jobs, "jobs");
        QTEST(parsed.options.files, "files");
        QTEST(parsed.options.renames, "renames");
    }

    void refusedOrAnswered_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("errorMentions");
        // The mention is read as UTF-8 because many fragments carry « » or accented letters.
        const auto row = [](const char *name, QStringList arguments, Kind kind, const char *mention) {
            QTest::newRow(name) << arguments << kind << QString::fromUtf8(mention);
        };
        // Each UsageError row names a fragment that its message must contain, often the offending
        // word quoted in « ».
        row("nothing", {}, Kind::UsageError, "falta la orden");
        row("unknown command", { QStringLiteral("borrar"), QStringLiteral("a") }, Kind::UsageError, "borrar");
        row("unknown option", { QStringLiteral("consultar"), QStringLiteral("-x"), QStringLiteral("a") },
            Kind::UsageError, "-x");
        row("no files", { QStringLiteral("consultar"), QStringLiteral("-r") }, Kind::UsageError, "archivo");
        row("-j without number", { QStringLiteral("consultar"), QStringLiteral("a"), QStringLiteral("-j") },
            Kind::UsageError, "-j");
        // -j needs a positive number in range: "0", "dos" and "100000" are each refused, naming
        // the value.
        row("-j zero", { QStringLiteral("-j0"), QStringLiteral("consultar"), QStringLiteral("a") },
            Kind::UsageError, "«0»");
        row("-j not a number", { QStringLiteral("-j"), QStringLiteral("dos"), QStringLiteral("consultar") },
            Kind::UsageError, "«dos»");
        row("-j too many", { QStringLiteral("-j"), QStringLiteral("100000"), QStringLiteral("consultar") },
            Kind::UsageError, "100000");
        // Options tied to one command are refused under the others, and the message names the
        // option.
        row("--cambiar outside corroborar",
            { QStringLiteral("generar"), QStringLiteral("--cambiar"), QStringLiteral("a.txt") },
            Kind::UsageError, "--cambiar");
        // --esperado allows only one file, and its value must look like a digest.
        row("--esperado with two files",
            { QStringLiteral("consultar"), QStringLiteral("--esperado"), QString(32, u'a'),
                QStringLiteral("x"), QStringLiteral("y") },
            Kind::UsageError, "un solo archivo");
        row("--esperado not a digest",
            { QStringLiteral("consultar"), QStringLiteral("--esperado=12"), QStringLiteral("x") },
            Kind::UsageError, "«12»");
        row("--minusculas outside consultar",
            { QStringLiteral("generar"), QStringLiteral("--minusculas"), QStringLiteral("x") },
            Kind::UsageError, "--minusculas");
        row("unknown --formato",
            { QStringLiteral("consultar"), QStringLiteral("--formato"), QStringLiteral("sha"),
                QStringLiteral("x") },
            Kind::UsageError, "«sha»");
        row("--estricto outside comprobar",
            { QStringLiteral("consultar"), QStringLiteral("--estricto"), QStringLiteral("x") },
            Kind::UsageError, "--estricto");
        row("-r with comprobar",
            { QStringLiteral("comprobar"), QStringLiteral("-r"), QStringLiteral("l.md5") }, Kind::UsageError,
            "-r");
        row("comprobar without a list", { QStringLiteral("comprobar") }, Kind::UsageError, "lista");
        // generar and corroborar take no -a. The message names -a even when it was spelt
        // --algoritmo.
        row("-a with generar: the tag is MD5",
            { QStringLiteral("generar"), QStringLiteral("-a"), QStringLiteral("sha256"),
                QStringLiteral("x") },
            Kind::UsageError, "-a");
        row("--algoritmo with corroborar",
            { QStringLiteral("corroborar"), QStringLiteral("--algoritmo=md5"), QStringLiteral("x") },
            Kind::UsageError, "-a");
        row("-a unknown", { QStringLiteral("consultar"), QStringLiteral("-asha3"), QStringLiteral("x") },
            Kind::UsageError, "«sha3»");
        // Algorithm names are lower case; the tag spelling "SHA256" is refused.
        row("-a spelt as the tag",
            { QStringLiteral("consultar"), QStringLiteral("-a"), QStringLiteral("SHA256"),
                QStringLiteral("x") },
            Kind::UsageError, "«SHA256»");
        row("-a without a name", { QStringLiteral("consultar"), QStringLiteral("x"), QStringLiteral("-a") },
            Kind::UsageError, "-a");
        // --esperado's length must fit the chosen algorithm. 32 digits are refused for SHA-256,
        // which needs 64, and 63 digits are refused for BLAKE2b, whose message speaks of up to
        // 128.
        row("--esperado of MD5's length with -a sha256",
            { QStringLiteral("consultar"), QStringLiteral("--esperado"), QString(32, u'a'),
                QStringLiteral("-a"), QStringLiteral("sha256"), QStringLiteral("x") },
            Kind::UsageError, "SHA-256 de 64");
        row("--esperado of odd length with -a blake2b",
            { QStringLiteral("consultar"), QStringLiteral("--algoritmo"), QStringLiteral("blake2b"),
                QStringLiteral("--esperado"), QString(63, u'a'), QStringLiteral("x") },
            Kind::UsageError, "BLAKE2b de hasta 128");
        row("--ignorar-faltantes outside comprobar",
            { QStringLiteral("consultar"), QStringLiteral("--ignorar-faltantes"), QStringLiteral("x") },
            Kind::UsageError, "--ignorar-faltantes");
        // A flag given "=value", or two short flags joined into one word, is refused with the
        // whole word quoted.
        row("a flag given a value",
            { QStringLiteral("consultar"), QStringLiteral("--recursivo=sí"), QStringLiteral("x") },
            Kind::UsageError, "«--recursivo=sí»");
        row("a flag joined to another",
            { QStringLiteral("consultar"), QStringLiteral("-rx"), QStringLiteral("x") }, Kind::UsageError,
            "«-rx»");
        row("--formato without its value",
            { QStringLiteral("consultar"), QStringLiteral("x"), QStringLiteral("--formato") },
            Kind::UsageError, "a --formato le falta");
        row("--esperado without its value",
            { QStringLiteral("consultar"), QStringLiteral("x"), QStringLiteral("--esperado") },
            Kind::UsageError, "a --esperado le falta");
        row("--formato md5sum outside consultar",
            { QStringLiteral("generar"), QStringLiteral("--formato=md5sum"), QStringLiteral("x") },
            Kind::UsageError, "--formato");
        // Help and version rows expect an empty fragment, which every error text contains, so only
        // their kind is checked. Help is returned even when another argument is bad or the command
        // is unknown.
        row("help wins over a bad rest", { QStringLiteral("--ayuda"), QStringLiteral("-x") }, Kind::Help, "");
        row("-h is help", { QStringLiteral("consultar"), QStringLiteral("a"), QStringLiteral("-h") },
            Kind::Help, "");
        row("--help is help", { QStringLiteral("--help"), QStringLiteral("borrar") }, Kind::Help, "");
        row("version", { QStringLiteral("consultar"), QStringLiteral("--version") }, Kind::Version, "");
        row("-v is the version", { QStringLiteral("-v") }, Kind::Version, "");
    }
    // The options of the list-speaking commands land where the run reads them.
    void listAndQueryOptions()
    {
        // --esperado is trimmed and upper-cased, so the padded lower-case digest comes back
        // without blanks, in capitals.
        const auto query = cli::parseCommandLine({ QStringLiteral("consultar"), QStringLiteral("--esperado"),
            QStringLiteral(" d41d8cd98f00b204e9800998ecf8427e "), QStringLiteral("--minusculas"),
            QStringLiteral("--formato=bsd"), QStringLiteral("vacío") });
        QCOMPARE(query.kind, Kind::Run);
        QCOMPARE(query.options.expected, QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
        QVERIFY(query.options.lowerCase);
        QCOMPARE(query.options.format, cli::ListFormat::Bsd);
        // comprobar takes "-" among its lists and keeps them in the given order.
        const auto check = cli::parseCommandLine({ QStringLiteral("comprobar"), QStringLiteral("--estricto"),
            QStringLiteral("-"), QStringLiteral("b.md5") });
        QCOMPARE(check.kind, Kind::Run);
        QCOMPARE(check.options.command, Command::Comprobar);
        QVERIFY(check.options.strict);
        QCOMPARE(check.options.files, (QStringList { QStringLiteral("-"), QStringLiteral("b.md5") }));
    }

    // -a in each of its spellings, wherever it stands; --esperado takes the chosen algorithm's digest.
    void algorithmOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<int>("digestBytes");
        const QString x = QStringLiteral("x");
        // algorithm is empty when no -a is given, and digestBytes stays 0 without --esperado.
        QTest::newRow("none") << QStringList { QStringLiteral("consultar"), x } << QString() << 0;
        QTest::newRow("-a sha1") << QStringList { QStringLiteral("-a"), QStringLiteral("sha1"),
            QStringLiteral("consultar"), x }
                                 << QStringLiteral("sha1") << 0;
        QTest::newRow("-asha384") << QStringList { QStringLiteral("consultar"), QStringLiteral("-asha384"),
            x } << QStringLiteral("sha384")
                                  << 0;
        QTest::newRow("--algoritmo=sha512 with comprobar")
            << QStringList { QStringLiteral("comprobar"), QStringLiteral("--algoritmo=sha512"), x }
            << QStringLiteral("sha512") << 0;
        // --esperado may come before -a and is still checked against SHA-256: 64 digits give 32
        // bytes.
        QTest::newRow("--esperado before -a sha256")
            << QStringList { QStringLiteral("consultar"), QStringLiteral("--esperado"), QString(64, u'F'),
                   QStringLiteral("--algoritmo"), QStringLiteral("sha256"), x }
            << QStringLiteral("sha256") << 32;
        // BLAKE2b accepts a shorter digest: 64 digits give 32 bytes.
        QTest::newRow("--esperado of 256 bits with -a blake2b") << QStringList { QStringLiteral("consultar"),
            QStringLiteral("-a"), QStringLiteral("blake2b"), QStringLiteral("--esperado"), QString(64, u'0'),
            x } << QStringLiteral("blake2b") << 32;
    }

    void algorithmOptions()
    {
        QFETCH(QStringList, arguments);
        const auto parsed = cli::parseCommandLine(arguments);
        QCOMPARE(parsed.kind, Kind::Run);
        // The chosen algorithm's name is read as Latin-1; an empty QString stands for no algorithm
        // chosen.
        QTEST(parsed.options.algorithm ? QString::fromLatin1(parsed.options.algorithm->name) : QString(),
            "algorithm");
        QTEST(parsed.options.digestBytes, "digestBytes");
    }

    void refusedOrAnswered()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, errorMentions);
        const auto parsed = cli::parseCommandLine(arguments);
        QTEST(parsed.kind, "kind");
        // QVERIFY2 prints the actual error text when the fragment is not in it.
        QVERIFY2(parsed.error.contains(errorMentions), qPrintable(parsed.error));
    }
};

QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_cli_options.moc"
