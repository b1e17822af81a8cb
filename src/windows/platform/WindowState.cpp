/*
 * Watches a window's state changes and, on the next turn of the event loop, clears any minimised,
 * maximised or full-screen state, then brings a visible window forward.
 */
#include "platform/WindowState.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

constexpr Qt::WindowStates Unwanted = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

void undoMinimiseOrMaximise(QWidget &window, const QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange || !(window.windowState() & Unwanted))
        return;
    // Once the window manager has finished the change, not from inside it.
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        // By then the window may be gone or already restored; the guarded pointer and the fresh
        // check cover both.
        if (!target || !(target->windowState() & Unwanted))
            return;
        target->setWindowState(target->windowState() & ~Unwanted);
        if (target->isVisible()) {
            target->raise();
            target->activateWindow();
        }
    });
}

} // namespace platform
