#pragma once

#include <QAccessible>

class QWidget;

namespace platform {

// Tells screen readers what kind of window `window` is: Qt calls a plain top-level widget a client
// area ("filler" to AT-SPI), not a frame or a dialog. To be called before anything asks about it.
void setWindowRole(QWidget &window, QAccessible::Role role);

} // namespace platform
