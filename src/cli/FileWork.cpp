#include "cli/FileWork.h"

#include "naming/TaggedName.h"
#include "platform/FileServices.h"

namespace cli {

namespace {

Outcome failure(const QString &path, const QString &message, Status status = Failed)
{
    Outcome outcome;
    outcome.err.append(problemLine(path, message));
    outcome.status = status;
    return outcome;
}

QString readFailureText(Command command, const platform::VbError &error)
{
    switch (error.number()) {
    case platform::FileNotFound:
        return command == Command::Generar ? generationNotFoundMessage() : error.description();
    case platform::PermissionDenied:
        return QStringLiteral("Permiso denegado: no se puede leer el archivo");
    default:
        return error.description();
    }
}

QString renameFailureText(Command command, const platform::VbError &error, const QString &newPath)
{
    switch (error.number()) {
    case platform::FileExists:
        return QStringLiteral("no se renombró: ya existe «%1»; los dos archivos quedan como estaban")
            .arg(naming::fileNameOf(newPath));
    case platform::BadFileName:
        return QStringLiteral(
            "no se renombró: el nombre nuevo es demasiado largo o no es válido (%1 caracteres)")
            .arg(naming::fileNameOf(newPath).size());
    case platform::FileNotFound:
        return command == Command::Generar
            ? generationNotFoundMessage()
            : QStringLiteral("no se renombró: el archivo ya no está en su lugar");
    case platform::PermissionDenied:
        return QStringLiteral("no se renombró: Permiso denegado en la carpeta");
    default:
        return QStringLiteral("no se renombró: ") + error.description();
    }
}

Outcome generated(const Plan &plan, const QString &digest)
{
    const QString newPath
        = naming::taggedPathAtGeneration(naming::folderPartOf(plan.path), plan.stem, digest, plan.extension);
    try {
        platform::Name(plan.path, newPath);
    } catch (const platform::VbError &error) {
        return failure(plan.path, renameFailureText(Command::Generar, error, newPath));
    }
    Outcome outcome;
    outcome.out.append(plan.path + QStringLiteral(" -> ") + newPath);
    return outcome;
}

Outcome checked(const Options &options, const Plan &plan, const QString &digest)
{
    Outcome outcome;
    // Exact text comparison, letter case included, as the verification window makes it.
    if (plan.expectedDigest == digest) {
        outcome.out.append(plan.path + QStringLiteral(": CORRECTO"));
        return outcome;
    }
    outcome.status = Mismatch;
    QString line = plan.path
        + QStringLiteral(": DISTINTO (en el nombre %1, en el contenido %2)").arg(plan.expectedDigest, digest);
    if (options.retag) {
        try {
            const QString newPath = naming::CambioHashArchivo(
                plan.path, plan.fileName, digest, plan.plainName, plan.taggedExtension);
            line += QStringLiteral("; renombrado a ") + newPath;
        } catch (const platform::VbError &error) {
            const QString newPath = naming::retaggedPath(
                plan.path, plan.fileName, digest, plan.plainName, plan.taggedExtension);
            outcome.err.append(
                problemLine(plan.path, renameFailureText(Command::Corroborar, error, newPath)));
            outcome.status = Failed;
        }
    }
    outcome.out.append(line);
    return outcome;
}

} // namespace

QString problemLine(const QString &path, const QString &message)
{
    return QStringLiteral("marbeto-cli: ") + path + QStringLiteral(": ") + message;
}

QString noExtensionMessage()
{
    return QStringLiteral("El archivo seleccionado no tiene ninguna extención válida");
}

QString generationNotFoundMessage()
{
    return QStringLiteral("El archivo no se encuentra en el path seleccionado, corrobore la ubicación del "
                          "archivo al que quiere generarle HASH");
}

Plan planFor(Command command, const Input &input)
{
    Plan plan;
    plan.path = input.path;
    if (!input.problem.isEmpty()) {
        plan.settled = failure(input.path, input.problem);
        return plan;
    }
    const QString fileName = naming::fileNameOf(input.path);
    switch (command) {
    case Command::Consultar:
        break;
    case Command::Generar:
        // The name is taken apart before the file is read, so a name without "." is refused unread.
        try {
            plan.stem = naming::stemOf(fileName);
            plan.extension = naming::extensionOf(fileName);
        } catch (const platform::VbError &) {
            plan.settled = failure(input.path, noExtensionMessage());
        }
        break;
    case Command::Corroborar: {
        plan.fileName = fileName;
        QString notTagged;
        try {
            naming::ObtengoHashString(
                fileName, plan.expectedDigest, plan.plainName, plan.taggedExtension, notTagged);
        } catch (const platform::VbError &) {
            // Not a file that cannot be read: a name that cannot carry a digest.
            plan.settled = failure(input.path,
                QStringLiteral("el nombre no tiene extensión («.»), así que no lleva HASH"), Mismatch);
            break;
        }
        if (!notTagged.isEmpty()) {
            Outcome outcome;
            outcome.out.append(input.path + QStringLiteral(": SIN HASH (") + notTagged + u')');
            outcome.status = Mismatch;
            plan.settled = outcome;
        }
        break;
    }
    }
    return plan;
}

Outcome complete(const Options &options, const Plan &plan, const DigestResult &digest)
{
    if (plan.settled)
        return *plan.settled;
    if (digest.error)
        return failure(plan.path, readFailureText(options.command, *digest.error));
    switch (options.command) {
    case Command::Consultar: {
        Outcome outcome;
        outcome.out.append(digest.digest + QStringLiteral("  ") + plan.path);
        return outcome;
    }
    case Command::Generar:
        return generated(plan, digest.digest);
    case Command::Corroborar:
        return checked(options, plan, digest.digest);
    }
    return {};
}

} // namespace cli
