#include "cli/Options.h"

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

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    parsed.kind = ParsedCommandLine::Kind::Run;
    Options &options = parsed.options;
    std::optional<Command> command;
    bool optionsEnded = false;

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
        } else if (argument == QStringLiteral("--version")) {
            parsed.kind = ParsedCommandLine::Kind::Version;
            return parsed;
        } else if (argument == QStringLiteral("-r") || argument == QStringLiteral("--recursivo")) {
            options.recursive = true;
        } else if (argument == QStringLiteral("--cambiar")) {
            options.retag = true;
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
        return usageError(QStringLiteral("falta la orden (consultar, generar o corroborar)"));
    options.command = *command;
    if (options.retag && options.command != Command::Corroborar)
        return usageError(QStringLiteral("--cambiar solo vale con la orden corroborar"));
    if (options.files.isEmpty())
        return usageError(QStringLiteral("falta al menos un archivo"));
    return parsed;
}

QString usageLine()
{
    return QStringLiteral("Uso: marbeto-cli [-r] [-j N] consultar|generar|corroborar [--cambiar] ARCHIVO...");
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

Opciones:
  --cambiar               con corroborar, vuelve a marcar los archivos cuyo HASH difiere
  -r, --recursivo         recorre las carpetas dadas y sus subcarpetas, en orden alfabético
  -j N                    calcula N archivos a la vez (por omisión, uno por procesador)
  -h, --help, --ayuda     muestra esta ayuda
  --version               muestra la versión
  --                      lo que sigue son archivos, aunque empiecen con «-»

Estado de salida:
  0  todos los archivos están bien
  1  algún archivo tiene un HASH distinto o su nombre no lleva HASH
  2  algún archivo no se pudo leer o renombrar, o la orden está mal escrita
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
