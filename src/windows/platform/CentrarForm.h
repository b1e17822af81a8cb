#pragma once

#include <QtGlobal>

class QWidget;

namespace mdl_general {

// Where an edge goes, in twips: (display − window) ÷ divisor in single precision, not rounded.
// Nothing keeps it on the display: a window larger than the display gets a negative edge.
[[nodiscard]] float centredEdge(float display, float window, qint16 divisor);

// Places a window's outer frame on the primary display: (display − window) ÷ divisor on each axis;
// with 2 and 2 the window's centre falls on the display's centre. The whole display counts, taskbar too.
void Centrar_Form(QWidget &form, qint16 horizontal, qint16 vertical);

} // namespace mdl_general
