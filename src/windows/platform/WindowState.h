#pragma once

class QEvent;
class QWidget;

namespace platform {

// For a window's changeEvent. The windows ask for no minimise or maximise box, but some window
// managers offer both anyway; a minimised screen would leave the program with no window on view (the
// menu is hidden and the query screen has no taskbar button). Either is undone as soon as it happens.
void undoMinimiseOrMaximise(QWidget &window, const QEvent *event);

} // namespace platform
