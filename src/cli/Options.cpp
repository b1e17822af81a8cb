#include "cli/Options.h"

#include <QStringList>

#include <algorithm>
#include <thread>

namespace cli {

namespace {

std::optional<Command> commandNamed(const QString &word)
{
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
    if (!ok || value < 1 || value > MaxJobs)
        return std::nullopt;
    return value;
}

// The value of an option written "--name value" or "--name=value"; advances `i` past it.
std::optional<QString> optionValue(const QStringList &arguments, qsizetype &i, const QString &name)
{
    const QString &argument = arguments.at(i);
    if (argument.startsWith(name + u'='))
        return argument.mid(name.size() + 1);
    if (i + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(++i);
}

bool isNamed(const QString &argument, const QString &name)
{
    return argument == name || argument.startsWith(name + u'=');
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "md5, sha1, … o blake2b", from the table.
QString algorithmNames()
{
    QStringList names;
    for (const digest::Algorithm &row : digest::algorithms())
        names.append(QString::fromLatin1(row.name));
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" o ") + last;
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

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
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
        if (argument == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (argument == QStringLiteral("--ayuda") || argument == QStringLiteral("-h")
            || argument == QStringLiteral("--help")) {
            parsed.kind = ParsedCommandLine::Kind::Help;
            return parsed;
        } else if (argument == QStringLiteral("--version") || argument == QStringLiteral("-v")) {
            parsed.kind = ParsedCommandLine::Kind::Version;
            return parsed;
        } else if (argument == QStringLiteral("-r") || argument == QStringLiteral("--recursivo")) {
            options.recursive = true;
        } else if (argument == QStringLiteral("--ocultos")) {
            options.hidden = true;
        } else if (argument == QStringLiteral("--cambiar")) {
            options.retag = true;
        } else if (argument == QStringLiteral("--minusculas")) {
            options.lowerCase = true;
        } else if (argument == QStringLiteral("--estricto")) {
            options.strict = true;
        } else if (isNamed(argument, QStringLiteral("--esperado"))) {
            // Checked once the algorithm is known, wherever -a stands.
            expected = optionValue(arguments, i, QStringLiteral("--esperado")).value_or(QString());
        } else if (argument == QStringLiteral("--ignorar-faltantes")) {
            options.ignoreMissing = true;
        } else if (argument == QStringLiteral("-a") || isNamed(argument, QStringLiteral("--algoritmo"))
            || (argument.startsWith(QStringLiteral("-a")) && !argument.startsWith(QStringLiteral("--")))) {
            std::optional<QString> value;
            if (argument.startsWith(QStringLiteral("-a")) && argument.size() > 2 && argument.at(2) != u'-')
                value = argument.mid(2);
            else
                value = optionValue(arguments, i,
                    argument == QStringLiteral("-a") ? QStringLiteral("-a") : QStringLiteral("--algoritmo"));
            options.algorithm = value ? digest::algorithmNamed(*value) : nullptr;
            if (!options.algorithm)
                return usageError(QStringLiteral("-a (--algoritmo) espera %1, no «%2»")
                                      .arg(algorithmNames(), value.value_or(QString())));
        } else if (isNamed(argument, QStringLiteral("--formato"))) {
            const auto value = optionValue(arguments, i, QStringLiteral("--formato"));
            if (value == QStringLiteral("bsd"))
                options.format = ListFormat::Bsd;
            else if (value == QStringLiteral("md5sum"))
                options.format = ListFormat::Md5sum;
            else
                return usageError(QStringLiteral("--formato espera «md5sum» o «bsd», no «%1»")
                                      .arg(value.value_or(QString())));
        } else if (argument.startsWith(QStringLiteral("-j"))) {
            QString value = argument.mid(2);
            if (value.isEmpty()) {
                if (i + 1 >= arguments.size())
                    return usageError(QStringLiteral("a -j le falta el número de archivos a la vez"));
                value = arguments.at(++i);
            }
            const auto jobs = jobCount(value);
            if (!jobs)
                return usageError(
                    QStringLiteral("-j espera un número entero de 1 a %1, no «%2»").arg(MaxJobs).arg(value));
            options.jobs = *jobs;
        } else {
            return usageError(QStringLiteral("opción desconocida: «%1»").arg(argument));
        }
    }

    if (!command)
        return usageError(QStringLiteral("falta la orden (consultar, generar, corroborar o comprobar)"));
    options.command = *command;
    if (options.retag && options.command != Command::Corroborar)
        return usageError(QStringLiteral("--cambiar solo vale con la orden corroborar"));
    const bool consultar = options.command == Command::Consultar;
    if (!consultar
        && (options.lowerCase || options.format != ListFormat::Md5sum || !options.expected.isEmpty()))
        return usageError(
            QStringLiteral("--esperado, --minusculas y --formato solo valen con la orden consultar"));
    if (options.strict && options.command != Command::Comprobar)
        return usageError(QStringLiteral("--estricto solo vale con la orden comprobar"));
    if (options.command == Command::Comprobar && options.recursive)
        return usageError(QStringLiteral("-r no vale con la orden comprobar: se le dan listas, no carpetas"));
    if (options.files.isEmpty())
        return usageError(options.command == Command::Comprobar
                ? QStringLiteral("falta al menos una lista")
                : QStringLiteral("falta al menos un archivo"));
    if (options.algorithm && !consultar && options.command != Command::Comprobar)
        return usageError(QStringLiteral(
            "-a (--algoritmo) solo vale con consultar y comprobar: el HASH del nombre es MD5"));
    if (options.ignoreMissing && options.command != Command::Comprobar)
        return usageError(QStringLiteral("--ignorar-faltantes solo vale con la orden comprobar"));
    if (expected) {
        if (!consultar)
            return usageError(
                QStringLiteral("--esperado, --minusculas y --formato solo valen con la orden consultar"));
        const digest::Algorithm &algorithm = options.algorithm ? *options.algorithm : digest::md5();
        // Pasted from a page or a mail: surrounding blanks do not count, letter case neither.
        const QString digest = expected->trimmed();
        const bool hex = std::all_of(digest.begin(), digest.end(), [](QChar c) { return isHexDigit(c); });
        if (!hex || digest.size() % 2 != 0 || !algorithm.takesLength(int(digest.size() / 2))) {
            const QString wanted = algorithm.anyLength
                ? QStringLiteral("de hasta %1 dígitos hexadecimales, en número par")
                      .arg(algorithm.hexDigits())
                : QStringLiteral("de %1 dígitos hexadecimales").arg(algorithm.hexDigits());
            return usageError(QStringLiteral("--esperado espera un HASH %1 %2, no «%3»")
                                  .arg(QString::fromLatin1(algorithm.shownName), wanted, *expected));
        }
        options.expected = digest.toUpper();
        options.digestBytes = int(digest.size() / 2);
    }
    if (!options.expected.isEmpty() && (options.files.size() != 1 || options.recursive))
        return usageError(QStringLiteral("--esperado compara un solo archivo"));
    return parsed;
}

QString usageLine()
{
    return QStringLiteral(
        "Uso: marbeto-cli [-r] [-j N] consultar|generar|corroborar [--cambiar] ARCHIVO...\n"
        "     marbeto-cli [-r] [-j N] consultar [-a NOMBRE] ARCHIVO...\n"
        "     marbeto-cli [-j N] comprobar [-a NOMBRE] [--estricto] [--ignorar-faltantes] LISTA...");
}

QString helpText()
{
    return usageLine() + QStringLiteral(R"(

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
  --cambiar               con corroborar, vuelve a marcar los archivos cuyo HASH difiere
  --esperado HASH         con consultar y un archivo, lo compara con ese HASH (en
                          mayúsculas o minúsculas, del algoritmo de -a): CORRECTO o DISTINTO
  --minusculas            con consultar, escribe el HASH en minúsculas
  --formato md5sum|bsd    con consultar, líneas «HASH  nombre» (por omisión) o
                          «MD5 (nombre) = HASH» («SHA256 (nombre) = HASH» con -a sha256)
  --estricto              con comprobar, una línea mal formada es un error (estado 2)
  --ignorar-faltantes     con comprobar, deja fuera los archivos de la lista que no existen
  -a, --algoritmo NOMBRE  con consultar, el HASH que se calcula: md5 (por omisión), sha1,
                          sha224, sha256, sha384, sha512 o blake2b; con comprobar, el de
                          las líneas sin nombre de algoritmo (si no, lo dice el nombre de
                          la lista, SHA256SUMS o *.sha256, y si no, el largo del HASH)
  -r, --recursivo         recorre las carpetas dadas y sus subcarpetas, cada una en el
                          orden de los bytes de sus nombres; no sigue los enlaces y deja
                          fuera los nombres que empiezan con «.»
  --ocultos               con -r, incluye los nombres que empiezan con «.»
  -j N                    calcula N archivos a la vez (por omisión, uno por procesador)
  -h, --help, --ayuda     muestra esta ayuda
  -v, --version           muestra la versión
  --                      lo que sigue son archivos, aunque empiecen con «-»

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
    if (requested > 0)
        return requested;
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : int(std::min(processors, unsigned(MaxJobs)));
}

} // namespace cli
