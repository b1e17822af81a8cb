#pragma once

#include "platform/SystemLookups.h"

#include <QString>
#include <QtGlobal>

// Small text, number and path helpers of the shared module; no window calls them. Positions count
// from 1; a position that a routine finds is held in a fixed-width variable, and one too large for it
// raises error 6 before anything is changed.
namespace mdl_general {

// The system's Windows folder ending with the separator; empty when the system cannot tell it.
[[nodiscard]] QString Directorio_Windows(
    const platform::WindowsDirectoryLookup &lookup = platform::GetWindowsDirectoryA);

// `text` up to, not including, its first NUL; all of it when there is none. The NUL's position is
// held in 16 bits.
[[nodiscard]] QString Cortar_Nulo(const QString &text);

// Makes `text` end with the separator. Trailing spaces go when the separator is added; a text whose
// last non-space character is already the separator is left exactly as it was.
void Agregar_Barra(QString &text);

// The short form of `path`, ending with the separator ("\" alone when the system gives none).
// `path` comes back in its code-page form.
[[nodiscard]] QString Path_Corto(
    QString &path, const platform::ShortPathLookup &lookup = platform::GetShortPathNameA);

// `x` cut down to one decimal: the largest multiple of 0.1 not above it.
[[nodiscard]] double Truncar_Decimal(double x);

// `text` padded on the left with "0" to `n` characters, once trimmed of spaces; left as it is when it
// is already `n` characters or longer, spaces included.
[[nodiscard]] QString Completar_Ceros(const QString &text, qint32 n);

// The first "," becomes "."; `text` is rewritten and also returned. The position is held in 8 bits.
QString Coma_por_Punto(QString &text);
// The first "." becomes ","; as Coma_por_Punto otherwise.
QString Punto_por_Coma(QString &text);
// Same as Coma_por_Punto.
QString Cambiar_Coma_por_Punto(QString &text);

// Every space becomes "-".
[[nodiscard]] QString Espacio_por_Guion(const QString &text);

// With `which` = 1 the part after the last separator, with any other value the part before it;
// empty when there is no separator.
[[nodiscard]] QString Parte_Path(const QString &path, qint32 which);

// The text between the last "_" and the "." after it; empty without "_". Raises 5 when no "."
// follows the last "_".
[[nodiscard]] QString Hash_de_Nombre(const QString &name);

} // namespace mdl_general
