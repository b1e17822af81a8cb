#include "util/mdl_general.h"

#include "platform/Paths.h"
#include "platform/VbError.h"

#include <cmath>
#include <limits>

namespace mdl_general {

namespace {

// The 1-based position for a 0-based index (-1 when nothing was found gives 0), as held in a `Holder`.
template <typename Holder> Holder heldPosition(qsizetype index)
{
    const qsizetype position = index + 1;
    if (position > std::numeric_limits<Holder>::max())
        throw platform::VbError(platform::Overflow);
    return static_cast<Holder>(position);
}

// Only the space character is trimmed; tabs and other blanks stay.
QString rightTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

QString trimmed(const QString &text)
{
    const QString right = rightTrimmed(text);
    qsizetype start = 0;
    while (start < right.size() && right[start] == u' ')
        ++start;
    return right.mid(start);
}

// The first `from` in `text` becomes `to`, with the position held in 8 bits.
QString replaceFirst(QString &text, QChar from, QChar to)
{
    const quint8 position = heldPosition<quint8>(text.indexOf(from));
    if (position != 0)
        text = text.left(position - 1) + to + text.mid(position);
    return text;
}

} // namespace

QString Directorio_Windows(const platform::WindowsDirectoryLookup &lookup)
{
    QString buffer(255, u' ');
    if (lookup(buffer, 255) > 0) {
        buffer = Cortar_Nulo(buffer);
        Agregar_Barra(buffer);
        return buffer;
    }
    return {};
}

QString Cortar_Nulo(const QString &text)
{
    const qint16 position = heldPosition<qint16>(text.indexOf(QChar(u'\0')));
    return position != 0 ? text.left(position - 1) : text;
}

void Agregar_Barra(QString &text)
{
    const QString right = rightTrimmed(text);
    if (!right.endsWith(platform::PathSeparator))
        text = right + platform::PathSeparator;
}

QString Path_Corto(QString &path, const platform::ShortPathLookup &lookup)
{
    QString buffer(255, u' ');
    const qint32 count = lookup(path, buffer, 255);
    QString result = buffer.left(count);
    if (!result.endsWith(platform::PathSeparator))
        result += platform::PathSeparator;
    return result;
}

double Truncar_Decimal(double x)
{
    // A product beyond the range of a double is an overflow, as in the program's arithmetic.
    const double tenths = x * 10;
    if (std::isinf(tenths) && !std::isinf(x))
        throw platform::VbError(platform::Overflow);
    return std::floor(tenths) / 10;
}

QString Completar_Ceros(const QString &text, qint32 n)
{
    if (text.size() < n)
        return (QString(n, u'0') + trimmed(text)).right(n);
    return text;
}

QString Coma_por_Punto(QString &text)
{
    return replaceFirst(text, u',', u'.');
}

QString Punto_por_Coma(QString &text)
{
    return replaceFirst(text, u'.', u',');
}

QString Cambiar_Coma_por_Punto(QString &text)
{
    return replaceFirst(text, u',', u'.');
}

QString Espacio_por_Guion(const QString &text)
{
    return QString(text).replace(u' ', u'-');
}

QString Parte_Path(const QString &path, qint32 which)
{
    const qint32 position = heldPosition<qint32>(path.lastIndexOf(platform::PathSeparator));
    if (position == 0)
        return {};
    return which == 1 ? path.mid(position) : path.left(position - 1);
}

QString Hash_de_Nombre(const QString &name)
{
    const qint32 underscore = heldPosition<qint32>(name.lastIndexOf(u'_'));
    if (underscore == 0)
        return {};
    const qint32 dot = heldPosition<qint32>(name.indexOf(u'.', underscore - 1));
    // Without a "." the length comes out negative, which the text cut refuses.
    const qint32 length = dot - underscore - 1;
    if (length < 0)
        throw platform::VbError(platform::InvalidCall);
    return name.mid(underscore, length);
}

} // namespace mdl_general
