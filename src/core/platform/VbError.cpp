/*
 * Builds the exception the program raises: a number, its Spanish description and a what() text of
 * the number, a space and the UTF-8 description. errorDescription supplies the fixed text for each
 * number. raiseError, errorFromErrno and raiseIf turn a number, an errno value or a Status into a
 * thrown VbError.
 */
#include "platform/VbError.h"

#include "platform/SystemErrors.h"

namespace platform {

VbError::VbError(int number)
    : VbError(number, errorDescription(number))
{ }

VbError::VbError(const Failure &failure)
    : VbError(failure.number, failure.description)
{ }

// The what() text is built once and kept as a member because what() returns a pointer into it;
// VbError(53) gives "53 No se encontró el archivo".
VbError::VbError(int number, QString description)
    : m_number(number)
    , m_description(std::move(description))
    , m_what(QByteArray::number(number) + ' ' + m_description.toUtf8())
{ }

QString errorDescription(int number)
{
    switch (number) {
    case InvalidCall:
        return QStringLiteral("Llamada a procedimiento o argumento no válidos");
    case Overflow:
        return QStringLiteral("Desbordamiento");
    case OutOfMemory:
        return QStringLiteral("Memoria insuficiente");
    case BadFileName:
        return QStringLiteral("Nombre o número de archivo incorrecto");
    case FileNotFound:
        return QStringLiteral("No se encontró el archivo");
    case FileAlreadyOpen:
        return QStringLiteral("El archivo ya está abierto");
    case FileExists:
        return QStringLiteral("El archivo ya existe");
    case TooManyFiles:
        return QStringLiteral("Demasiados archivos");
    case PermissionDenied:
        return QStringLiteral("Permiso denegado");
    case CannotCreateComponent:
        return QStringLiteral("No se puede crear el componente de hash");
    case PathAccess:
    // Numbers outside the enum, and 75 itself, share the generic access text.
    default:
        return QStringLiteral("Error de acceso a la ruta o el archivo");
    }
}

void raiseError(int number, const QString &reason)
{
    // With an empty reason the description is exactly the fixed text, without a trailing ": ".
    if (reason.isEmpty())
        throw VbError(number);
    throw VbError(number, errorDescription(number) + QStringLiteral(": ") + reason);
}

VbError errorFromErrno(int err)
{
    return VbError(failureFromErrno(err));
}

void raiseIf(const Status &status)
{
    // A Status that holds a failure throws it; an empty one returns without doing anything.
    if (status)
        throw VbError(*status);
}

} // namespace platform
