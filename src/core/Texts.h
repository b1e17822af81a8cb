#pragma once

#include <QString>
#include <QStringList>

// The fixed texts that both the windows and the command line show, in one place, as lines: each front
// end joins them its own way.
namespace texts {

inline QString notTagged()
{
    return QStringLiteral(
        "El Archivo seleccionado no corresponde con el formato de un archivo con HASH de Intercambio");
}

inline QString noValidExtension()
{
    return QStringLiteral("El archivo seleccionado no tiene ninguna extención válida");
}

// Two lines: a message box shows them one under the other, a terminal one after the other.
inline QStringList fileNotFound()
{
    return { QStringLiteral("El archivo no se encuentra en el path seleccionado, "),
        QStringLiteral("corrobore la ubicación del archivo al que quiere generarle HASH") };
}

inline QString symbolicLinkNotFollowed()
{
    return QStringLiteral("es un enlace simbólico: al recorrer una carpeta no se siguen los enlaces");
}

inline QString symbolicLinkNotRenamed()
{
    return QStringLiteral(
        "es un enlace simbólico: no se renombra un enlace, renombre el archivo al que apunta");
}

} // namespace texts
