#pragma once

#include <QString>

// The fixed texts that both the windows and the command line show, in one place.
namespace texts {

// A line break inside a message box's text.
inline const QString CrLf = QStringLiteral("\r\n");

inline QString notTagged()
{
    return QStringLiteral(
        "El Archivo seleccionado no corresponde con el formato de un archivo con HASH de Intercambio");
}

inline QString noValidExtension()
{
    return QStringLiteral("El archivo seleccionado no tiene ninguna extención válida");
}

inline QString fileNotFound()
{
    return QStringLiteral("El archivo no se encuentra en el path seleccionado, ") + CrLf
        + QStringLiteral("corrobore la ubicación del archivo al que quiere generarle HASH");
}

inline QString symbolicLinkNotRenamed()
{
    return QStringLiteral(
        "es un enlace simbólico: no se renombra un enlace, renombre el archivo al que apunta");
}

// A message box text on one line, for a terminal.
inline QString oneLine(QString text)
{
    return text.remove(CrLf);
}

} // namespace texts
