#include "util/Valido_Caracter.h"

#include "platform/VbError.h"

#include <QChar>

namespace util {

namespace {

constexpr qint16 Backspace = 8;

// Key codes are Latin-1: a character whose upper-case form lies outside it keeps its own code.
qint16 upperCaseCode(qint16 code)
{
    const char32_t upper = QChar::toUpper(char32_t(code));
    return upper <= 0xFF ? qint16(upper) : code;
}

} // namespace

qint16 Valido_Caracter(qint16 &Tecla)
{
    if (Tecla < 0 || Tecla > 0xFF)
        throw platform::VbError(platform::InvalidCall);
    Tecla = upperCaseCode(Tecla);
    if ((Tecla >= u'0' && Tecla <= u'9') || Tecla == Backspace)
        return Tecla;
    return 0;
}

} // namespace util
