/*
 * Parses the argument list into Options through one table of option rows, which also lays out
 * --ayuda. parseCommandLine reads words left to right: the first non-option word must be a command
 * and later ones are files. Options may stand before or after the command, so which commands allow
 * each option is checked only after the loop. --esperado is validated last, against the chosen
 * algorithm or MD5. Help and version end parsing at once, and effectiveJobs turns the -j value
 * into a thread count.
 */
#include "cli/Options.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace cli {

namespace {

std::optional<Command> commandNamed(const QString &word)
{
    // Exact, case-sensitive match against the four command words; anything else is an unknown
    // command.
    if (word == QStringLiteral("consultar"))
        return Command::Consultar;
    if (word == QStringLiteral("generar"))
        return Command::Generar;
    if (word == QStringLiteral("corroborar"))
        return Command::Corroborar;
    if (word == QStringLiteral("comprobar"))
        return Command::Comprobar;
    return std::nullopt;
}

// One value per table row; parseCommandLine's switch handles each.
enum class Opt : quint8 {
    Retag,
    Expected,
    LowerCase,
    Format,
    Strict,
    IgnoreMissing,
    Algorithm,
    Recursive,
    Hidden,
    Jobs,
    Help,
    Version,
    EndOfOptions,
};

constexpr unsigned bit(Command command)
{
    // Uses the command's enum value as a bit index, so each command's bit is distinct in a row's
    // `commands` mask.
    return 1U << unsigned(command);
}
// Used by rows valid for every command; -r uses it minus comprobar.
constexpr unsigned AnyCommand
    = bit(Command::Consultar) | bit(Command::Generar) | bit(Command::Corroborar) | bit(Command::Comprobar);

// One row per option: how it is spelt, whether it takes a value, which commands it is for, and its
// lines in --ayuda, in the order they are shown there.
struct OptionRow
{
    Opt id;
    char shortName; // 0: none; a value may follow it joined ("-j4", "-asha1") or as the next word
    std::array<const char *, 3> longNames; // unused ones null
    bool takesValue;
    unsigned commands;
    const char *notForCommand; // the usage error when given with another command
    const char *missingValue; // the usage error when the value is left out
    const char *label; // the left column of --ayuda
    const char *help; // its right column; a line feed goes on below
};

constexpr const char *OnlyConsultar
    = "--esperado, --minusculas y --formato solo valen con la orden consultar";

// Rows are listed in --ayuda order. Unlisted long names are left null by aggregate initialisation,
// so -j has only its short form. Rows with a null notForCommand use AnyCommand, so their message
// is never needed.
constexpr std::array<OptionRow, 13> Table { {
    { Opt::Retag, 0, { "--cambiar" }, false, bit(Command::Corroborar),
        "--cambiar solo vale con la orden corroborar", nullptr, "--cambiar",
        "con corroborar, vuelve a marcar los archivos cuyo HASH difiere" },
    { Opt::Expected, 0, { "--esperado" }, true, bit(Command::Consultar), OnlyConsultar,
        "a --esperado le falta el HASH", "--esperado HASH",
        "con consultar y un archivo, lo compara con ese HASH (en\n"
        "mayúsculas o minúsculas, del algoritmo de -a): CORRECTO o DISTINTO" },
    { Opt::LowerCase, 0, { "--minusculas" }, false, bit(Command::Consultar), OnlyConsultar, nullptr,
        "--minusculas", "con consultar, escribe el HASH en minúsculas" },
    { Opt::Format, 0, { "--formato" }, true, bit(Command::Consultar), OnlyConsultar,
        "a --formato le falta «md5sum» o «bsd»", "--formato md5sum|bsd",
        "con consultar, líneas «HASH  nombre» (por omisión) o\n"
        "«MD5 (nombre) = HASH» («SHA256 (nombre) = HASH» con -a sha256)" },
    { Opt::Strict, 0, { "--estricto" }, false, bit(Command::Comprobar),
        "--estricto solo vale con la orden comprobar", nullptr, "--estricto",
        "con comprobar, una línea mal formada es un error (estado 2)" },
    { Opt::IgnoreMissing, 0, { "--ignorar-faltantes" }, false, bit(Command::Comprobar),
        "--ignorar-faltantes solo vale con la orden comprobar", nullptr, "--ignorar-faltantes",
        "con comprobar, deja fuera los archivos de la lista que no existen" },
    { Opt::Algorithm, 'a', { "--algoritmo" }, true, bit(Command::Consultar) | bit(Command::Comprobar),
        "-a (--algoritmo) solo vale con consultar y comprobar: el HASH del nombre es MD5",
        "a -a (--algoritmo) le falta el nombre del algoritmo", "-a, --algoritmo NOMBRE",
        "con consultar, el HASH que se calcula: md5 (por omisión), sha1,\n"
        "sha224, sha256, sha384, sha512 o blake2b; con comprobar, el de\n"
        "las líneas sin nombre de algoritmo (si no, lo dice el nombre de\n"
        "la lista, SHA256SUMS o *.sha256, y si no, el largo del HASH)" },
    { Opt::Recursive, 'r', { "--recursivo" }, false, AnyCommand & ~bit(Command::Comprobar),
        "-r no vale con la orden comprobar: se le dan listas, no carpetas", nullptr, "-r, --recursivo",
        "recorre las carpetas dadas y sus subcarpetas, cada una en el\n"
        "orden de los bytes de sus nombres; no sigue los enlaces y deja\n"
        "fuera los nombres que empiezan con «.»" },
    { Opt::Hidden, 0, { "--ocultos" }, false, AnyCommand, nullptr, nullptr, "--ocultos",
        "con -r, incluye los nombres que empiezan con «.»" },
    { Opt::Jobs, 'j', {}, true, AnyCommand, nullptr, "a -j le falta el número de archivos a la vez", "-j N",
        "calcula N archivos a la vez (por omisión, uno por procesador)" },
    { Opt::Help, 'h', { "--help", "--ayuda" }, false, AnyCommand, nullptr, nullptr, "-h, --help, --ayuda",
        "muestra esta ayuda" },
    { Opt::Version, 'v', { "--version" }, false, AnyCommand, nullptr, nullptr, "-v, --version",
        "muestra la versión" },
    { Opt::EndOfOptions, 0, { "--" }, false, AnyCommand, nullptr, nullptr, "--",
        "lo que sigue son archivos, aunque empiecen con «-»" },
} };

// An option as written: its row, and its value when it takes one.
struct Given
{
    const OptionRow *row = nullptr;
    QString value;
};

// The row `argument` names, and its value, taking the next word when the value is not joined to it;
// advances `i` past what it took. Nothing when no row is spelt so, or the value is missing (with
// `missing` set).
std::optional<Given> optionAt(const QStringList &arguments, qsizetype &i, bool &missing)
{
    const QString &argument = arguments.at(i);
    missing = false;
    const OptionRow *row = nullptr;
    std::optional<QString> joined;
    // "--" itself takes this branch and matches the EndOfOptions row by its long name.
    if (argument.startsWith(QStringLiteral("--"))) {
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        for (const OptionRow &candidate : Table)
            for (const char *longName : candidate.longNames)
                if (longName && name == QLatin1String(longName))
                    row = &candidate;
        if (row && equals >= 0)
            joined = argument.mid(equals + 1);
    } else {
        for (const OptionRow &candidate : Table)
            if (candidate.shortName && argument.at(1) == QLatin1Char(candidate.shortName))
                row = &candidate;
        if (row && argument.size() > 2)
            joined = argument.mid(2);
    }
    if (!row || (joined && !row->takesValue))
        return std::nullopt;
    Given given { row, {} };
    if (!row->takesValue)
        return given;
    if (joined) {
        given.value = *joined;
    } else if (i + 1 < arguments.size()) {
        // The next word is taken as the value even if it starts with "-", so "-a -r" gives the
        // algorithm "-r".
        given.value = arguments.at(++i);
    } else {
        missing = true;
        return std::nullopt;
    }
    return given;
}

ParsedCommandLine usageError(const QString &message)
{
    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::UsageError;
    parsed.error = message;
    return parsed;
}

std::optional<int> jobCount(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Values outside 1..MaxJobs and text that is not an integer are both refused.
    if (!ok || value < 1 || value > MaxJobs)
        return std::nullopt;
    return value;
}

bool isHexDigit(QChar c)
{
    // ASCII hex digits only; other Unicode digits are refused.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "md5, sha1, … o blake2b", from the table.
QString algorithmNames()
{
    // Expects at least one algorithm in the table, since takeLast needs a non-empty list.
    QStringList names;
    for (const digest::Algorithm &row : digest::algorithms())
        names.append(QString::fromLatin1(row.name));
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" o ") + last;
}

// The digest --esperado gives, checked against the algorithm's lengths: upper case, or a usage error.
std::optional<QString> expectedDigest(
    const QString &given, const digest::Algorithm &algorithm, QString &error)
{
    // Pasted from a page or a mail: surrounding blanks do not count, letter case neither.
    const QString digest = given.trimmed();
    const bool hex = std::all_of(digest.begin(), digest.end(), [](QChar c) { return isHexDigit(c); });
    // Must be hex, of even length and of a byte count the algorithm accepts: for SHA-256, 64
    // digits give 32 bytes.
    if (!hex || digest.size() % 2 != 0 || !algorithm.takesLength(int(digest.size() / 2))) {
        // The wording depends on whether the algorithm accepts any length up to its maximum or
        // only its full length.
        const QString wanted = algorithm.anyLength
            ? QStringLiteral("de hasta %1 dígitos hexadecimales, en número par").arg(algorithm.hexDigits())
            : QStringLiteral("de %1 dígitos hexadecimales").arg(algorithm.hexDigits());
        error = QStringLiteral("--esperado espera un HASH %1 %2, no «%3»")
                    .arg(QString::fromLatin1(algorithm.shownName), wanted, given);
        return std::nullopt;
    }
    // Upper case, so queried can compare it to the digest exactly.
    return digest.toUpper();
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::Run;
    Options &options = parsed.options;
    std::optional<Command> command;
    bool optionsEnded = false;
    std::optional<QString> expected;
    // Rows in the order given, kept so each can be checked against the command once it is known.
    std::vector<const OptionRow *> given;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" is not an option and becomes a file name; after "--" every word is a file
        // name.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith(u'-');
        if (!isOption) {
            if (!command) {
                command = commandNamed(argument);
                if (!command)
                    return usageError(QStringLiteral("orden desconocida: «%1»").arg(argument));
            } else {
                options.files.append(argument);
            }
            continue;
        }
        bool missing = false;
        // optionAt may advance i past a value taken from the next word.
        const auto option = optionAt(arguments, i, missing);
        if (!option) {
            if (!missing)
                return usageError(QStringLiteral("opción desconocida: «%1»").arg(argument));
            // The row is found again only to say what is missing.
            for (const OptionRow &row : Table)
                if (row.missingValue
                    && (argument == QStringLiteral("-") + QLatin1Char(row.shortName)
                        || (row.longNames[0] && argument == QLatin1String(row.longNames[0]))))
                    return usageError(QString::fromUtf8(row.missingValue));
            return usageError(QStringLiteral("opción desconocida: «%1»").arg(argument));
        }
        given.push_back(option->row);
        const QString &value = option->value;
        switch (option->row->id) {
        case Opt::EndOfOptions:
            optionsEnded = true;
            break;
        case Opt::Help:
            // Help and version return at once, so errors in later words are not reported.
            parsed.kind = ParsedCommandLine::Kind::Help;
            return parsed;
        case Opt::Version:
            parsed.kind = ParsedCommandLine::Kind::Version;
            return parsed;
        case Opt::Recursive:
            options.recursive = true;
            break;
        case Opt::Hidden:
            options.hidden = true;
            break;
        case Opt::Retag:
            options.retag = true;
            break;
        case Opt::LowerCase:
            options.lowerCase = true;
            break;
        case Opt::Strict:
            options.strict = true;
            break;
        case Opt::IgnoreMissing:
            options.ignoreMissing = true;
            break;
        case Opt::Expected:
            // Checked once the algorithm is known, wherever -a stands.
            expected = value;
            break;
        case Opt::Algorithm:
            // A repeated value option keeps its last value.
            options.algorithm = digest::algorithmNamed(value);
            if (!options.algorithm)
                return usageError(
                    QStringLiteral("-a (--algoritmo) espera %1, no «%2»").arg(algorithmNames(), value));
            break;
        case Opt::Format:
            if (value == QStringLiteral("bsd"))
                options.format = ListFormat::Bsd;
            else if (value == QStringLiteral("md5sum"))
                options.format = ListFormat::Md5sum;
            else
                return usageError(QStringLiteral("--formato espera «md5sum» o «bsd», no «%1»").arg(value));
            break;
        case Opt::Jobs: {
            const auto jobs = jobCount(value);
            if (!jobs)
                return usageError(
                    QStringLiteral("-j espera un número entero de 1 a %1, no «%2»").arg(MaxJobs).arg(value));
            options.jobs = *jobs;
            break;
        }
        }
    }

    if (!command)
        return usageError(QStringLiteral("falta la orden (consultar, generar, corroborar o comprobar)"));
    options.command = *command;
    // The first option given that the command does not allow decides the message, e.g. "-r
    // comprobar x" reports that -r does not go with comprobar.
    for (const OptionRow *row : given)
        if (!(row->commands & bit(options.command)))
            return usageError(QString::fromUtf8(row->notForCommand));
    if (options.files.isEmpty())
        return usageError(options.command == Command::Comprobar
                ? QStringLiteral("falta al menos una lista")
                : QStringLiteral("falta al menos un archivo"));
    if (expected) {
        QString error;
        const auto digest
            = expectedDigest(*expected, options.algorithm ? *options.algorithm : digest::md5(), error);
        if (!digest)
            return usageError(error);
        options.expected = *digest;
        // Half the hex digits: 32 digits give 16 bytes.
        options.digestBytes = int(digest->size() / 2);
        // Checked after the digest's shape, so a malformed digest is reported first.
        if (options.files.size() != 1 || options.recursive)
            return usageError(QStringLiteral("--esperado compara un solo archivo"));
    }
    // The same rule as Planner's m_renames: only generar and corroborar --cambiar rename.
    options.renames = options.command == Command::Generar || options.retag;
    return parsed;
}

QString usageLine()
{
    return QStringLiteral(
        "Uso: marbeto-cli [-r] [-j N] consultar|generar|corroborar [--cambiar] ARCHIVO...\n"
        "     marbeto-cli [-r] [-j N] consultar [-a NOMBRE] ARCHIVO...\n"
        "     marbeto-cli [-j N] comprobar [-a NOMBRE] [--estricto] [--ignorar-faltantes] LISTA...");
}

// The fixed text is followed by one block per table row, with the row's help lines aligned in a
// right column.
QString helpText()
{
    QString text = usageLine() + QStringLiteral(R"(

Marca archivos con el HASH (MD5) de su contenido puesto en el nombre y los comprueba.

Órdenes:
  consultar               muestra el HASH de cada archivo: «HASH  ruta»
  generar                 agrega el HASH al nombre de cada archivo: informe.pdf pasa a
                          informe_<HASH>.pdf; nunca reemplaza un archivo que ya exista
  corroborar              compara el HASH del nombre con el del contenido actual
  comprobar               comprueba los archivos de listas en el formato de md5sum
                          («HASH  nombre», «HASH *nombre») o BSD («MD5 (nombre) = HASH»),
                          también de sha1sum, sha224sum, sha256sum, sha384sum, sha512sum,
                          b2sum y cksum -a («SHA256 (nombre) = HASH», «BLAKE2b-256 (...)»);
                          los nombres van respecto de la carpeta de la lista; «-» lee la
                          entrada estándar; no renombra nada

Opciones:
)");
    // The left column is as wide as the longest label and two blanks.
    constexpr qsizetype Column = 24;
    // The two leading blanks are part of each label and the padding is 26, the same column at
    // which the command descriptions start. Later lines of a help text are indented to that
    // column.
    for (const OptionRow &row : Table) {
        const QString label = QStringLiteral("  ") + QString::fromUtf8(row.label);
        const QStringList lines = QString::fromUtf8(row.help).split(u'\n');
        text += label.leftJustified(Column + 2) + lines.first() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(Column + 2, u' ') + lines.at(i) + u'\n';
    }
    return text + QStringLiteral(R"(
Estado de salida:
  0  todos los archivos están bien
  1  algún archivo tiene un HASH distinto o su nombre no lleva HASH
  2  algún archivo no se pudo leer o renombrar, o la orden está mal escrita
     (con comprobar: también una lista sin ninguna línea válida, o con --estricto
     una línea mal formada)
)");
}

int effectiveJobs(int requested)
{
    // An explicit -j value is used as given; parsing has already kept it within 1..MaxJobs.
    if (requested > 0)
        return requested;
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1; larger counts
    // are capped at MaxJobs.
    return processors == 0 ? 1 : int(std::min(processors, unsigned(MaxJobs)));
}

} // namespace cli
