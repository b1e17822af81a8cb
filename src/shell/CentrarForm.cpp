#include "shell/CentrarForm.h"

#include "shell/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mdl_general {

float centredEdge(float display, float window, qint16 divisor)
{
    return (display - window) / float(divisor);
}

void Centrar_Form(QWidget &form, qint16 horizontal, qint16 vertical)
{
    const QScreen *display = QGuiApplication::primaryScreen();
    if (!display)
        return;
    const QRect whole = display->geometry();
    // The outer frame is known only once the window system has a window for it.
    if (form.isWindow() && !form.testAttribute(Qt::WA_WState_Created))
        (void)form.winId();
    const QRect frame = form.frameGeometry();
    const float left = centredEdge(float(whole.width() * twips::PerPixel), float(frame.width() * twips::PerPixel),
                                   horizontal);
    const float top = centredEdge(float(whole.height() * twips::PerPixel),
                                  float(frame.height() * twips::PerPixel), vertical);
    // A fraction of a pixel cannot be shown; the nearest whole pixel is taken.
    form.move(whole.left() + qRound(left / twips::PerPixel), whole.top() + qRound(top / twips::PerPixel));
}

} // namespace mdl_general
