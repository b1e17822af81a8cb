/*
 * Turns errno values and the file routines' own conditions into Failure values, each holding an
 * error number, the text the windows show and a Spanish reason. Two builders decide the shown
 * text: failureWithReason appends the reason to the number's fixed description, while reasonApart
 * shows the fixed description alone and keeps the reason only for front ends that print it.
 * failureFromErrno picks a number and a builder for each errno. The named conditions below it all
 * use PathAccess, and their reason text is what identifies them.
 */
#include "platform/SystemErrors.h"

#include "platform/VbError.h"

#include <cerrno>

namespace platform {

// The windows show most failures with the reason after their fixed text...
Failure failureWithReason(int number, const QString &reason)
{
    // The braces fill number, shown text and reason in that order; failureWithReason(PathAccess,
    // "x") shows "Error de acceso a la ruta o el archivo: x" and keeps "x" as the reason.
    return { number, errorDescription(number) + QStringLiteral(": ") + reason, reason };
}

namespace {

// ...and these with their fixed text alone, which is all the legacy error ever said.
Failure reasonApart(int number, const QString &reason)
{
    // ENOENT gives number 53 with the shown text "No se encontró el archivo", while "no existe el
    // archivo o la carpeta" stays in the reason field.
    return { number, errorDescription(number), reason };
}

} // namespace

Failure failureFromErrno(int err)
{
    // Several errno values share one number, such as ENOENT and ENOTDIR on 53, or EACCES and EPERM
    // on 70; only the reason tells them apart.
    switch (err) {
    case ENOENT:
        return reasonApart(FileNotFound, QStringLiteral("no existe el archivo o la carpeta"));
    case ENOTDIR:
        return reasonApart(FileNotFound, QStringLiteral("una parte de la ruta no es una carpeta"));
    case EACCES:
        return reasonApart(PermissionDenied, QStringLiteral("permiso denegado"));
    case EPERM:
        return reasonApart(PermissionDenied, QStringLiteral("operación no permitida"));
    case EROFS:
        // Unlike EACCES and EPERM, these PermissionDenied cases put their reason into the shown
        // text, so the window says why the file could not be written.
        return failureWithReason(
            PermissionDenied, QStringLiteral("el sistema de archivos es de solo lectura"));
    case ETXTBSY:
        return failureWithReason(
            PermissionDenied, QStringLiteral("el archivo es un programa que se está ejecutando"));
    case ENAMETOOLONG:
        return reasonApart(BadFileName, QStringLiteral("el nombre es demasiado largo"));
    // EMFILE (this process's limit) and ENFILE (the system's limit) give the same failure.
    case EMFILE:
    case ENFILE:
        return failureWithReason(TooManyFiles, QStringLiteral("hay demasiados archivos abiertos"));
    case EEXIST:
        return reasonApart(FileExists, QStringLiteral("el archivo ya existe"));
    case ENOTEMPTY:
        return reasonApart(FileExists, QStringLiteral("la carpeta no está vacía"));
    case ENOMEM:
        return reasonApart(OutOfMemory, QStringLiteral("no hay memoria suficiente"));
    case EISDIR:
        return failureWithReason(PathAccess, QStringLiteral("es una carpeta, no un archivo"));
    case ENXIO:
        return failureWithReason(PathAccess, QStringLiteral("no hay dispositivo ni programa al otro lado"));
    case ELOOP:
        return failureWithReason(PathAccess, QStringLiteral("demasiados enlaces simbólicos seguidos"));
    case ENOSPC:
        return failureWithReason(PathAccess, QStringLiteral("no queda espacio en el disco"));
    case EDQUOT:
        return failureWithReason(PathAccess, QStringLiteral("se agotó la cuota de disco"));
    case EXDEV:
        return failureWithReason(PathAccess, QStringLiteral("el destino está en otro sistema de archivos"));
    case EBUSY:
        return failureWithReason(PathAccess, QStringLiteral("el archivo o el dispositivo está ocupado"));
    case EIO:
        return failureWithReason(
            PathAccess, QStringLiteral("error de lectura o escritura en el dispositivo"));
    case EINVAL:
        return failureWithReason(PathAccess, QStringLiteral("argumento no válido"));
    case EFBIG:
    case EOVERFLOW:
        return failureWithReason(PathAccess, QStringLiteral("el archivo es demasiado grande"));
    case ESTALE:
        return failureWithReason(PathAccess, QStringLiteral("el archivo de red ya no es válido"));
    case EAGAIN:
        return failureWithReason(PathAccess, QStringLiteral("el recurso no está disponible por ahora"));
    case EINTR:
        return failureWithReason(PathAccess, QStringLiteral("la operación fue interrumpida"));
    case ENODEV:
        return failureWithReason(PathAccess, QStringLiteral("no existe el dispositivo"));
    case EPIPE:
        return failureWithReason(PathAccess, QStringLiteral("la tubería se cerró del otro lado"));
    case EOPNOTSUPP:
        return failureWithReason(PathAccess, QStringLiteral("el sistema de archivos no admite la operación"));
    case EMLINK:
        return failureWithReason(PathAccess, QStringLiteral("demasiados enlaces"));
    default:
        // An unknown errno shows its value; for example, 999 shows "Error de acceso a la ruta o el
        // archivo: error del sistema número 999".
        return failureWithReason(PathAccess, QStringLiteral("error del sistema número %1").arg(err));
    }
}

// Conditions with no errno of their own. Verdict's isWriterFailure compares failures against four
// of these by their reason text, so each reason has to differ from every other PathAccess reason.
Failure changedWhileReading()
{
    return failureWithReason(PathAccess, QStringLiteral("el archivo cambió mientras se leía"));
}

Failure changedAfterReading()
{
    return failureWithReason(PathAccess, QStringLiteral("el archivo cambió después de leerlo"));
}

Failure openForWriting()
{
    return failureWithReason(PathAccess, QStringLiteral("otro programa lo tiene abierto para escribir"));
}

Failure openedForWritingWhileReading()
{
    return failureWithReason(
        PathAccess, QStringLiteral("otro programa lo abrió para escribir mientras se leía"));
}

// Verdict's notOpened uses this one for any entry that is neither missing nor a regular file.
Failure notRegularFile()
{
    return failureWithReason(
        PathAccess, QStringLiteral("no es un archivo común (carpeta, tubería, socket o dispositivo)"));
}

Failure keepsChanging()
{
    return failureWithReason(PathAccess, QStringLiteral("el archivo está cambiando"));
}

} // namespace platform
