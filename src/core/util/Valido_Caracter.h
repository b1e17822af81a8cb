#pragma once

#include <QtGlobal>

namespace util {

// Key filter of the generation screen: `Tecla` becomes the code of its character's upper-case form;
// the result is `Tecla` when it is a digit or backspace, otherwise 0. Codes outside 0..255 have no
// character in the code page and raise error 5, `Tecla` unchanged.
qint16 Valido_Caracter(qint16 &Tecla);

} // namespace util
