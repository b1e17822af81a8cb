#include "platform/CentrarForm.h"

#include "platform/Twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace mdl_general {

namespace {

// Where the frame's top-left corner goes for a frame of `frame` on the primary display.
std::optional<QPoint> framePlace(QSize frame, qint16 horizontal, qint16 vertical)
{
    const QScreen *display = QGuiApplication::primaryScreen();
    if (!display)
        return std::nullopt;
    const QRect whole = display->geometry();
    const float left = centredEdge(
        float(whole.width() * twips::PerPixel), float(frame.width() * twips::PerPixel), horizontal);
    const float top = centredEdge(
        float(whole.height() * twips::PerPixel), float(frame.height() * twips::PerPixel), vertical);
    // A fraction of a pixel cannot be shown; the nearest whole pixel is taken.
    return QPoint(whole.left() + qRound(left / twips::PerPixel), whole.top() + qRound(top / twips::PerPixel));
}

void place(QWidget &form, qint16 horizontal, qint16 vertical)
{
    if (const auto at = framePlace(form.frameGeometry().size(), horizontal, vertical))
        form.move(*at);
}

// The widget's idea of its frame is refreshed only when the window system moves or resizes it; the
// window system's own answer is asked for here. The client area is placed inside the frame, which
// leaves the window manager nothing to interpret.
void placeWithFrameFromWindowSystem(QWidget &form, qint16 horizontal, qint16 vertical)
{
    const QWindow *window = form.windowHandle();
    if (!window)
        return;
    const QMargins margins = window->frameMargins();
    if (margins.isNull())
        return; // still not known
    const auto at = framePlace(form.size().grownBy(margins), horizontal, vertical);
    if (!at)
        return;
    const QRect client(*at + QPoint(margins.left(), margins.top()), form.size());
    if (form.geometry() != client)
        form.setGeometry(client);
}

// Some window managers tell a window's frame only once it is on view. When the frame then turns out
// other than the one the window was placed with, place it once more; a moment after it is shown the
// window is the user's to move and resize.
class FrameSettle : public QObject
{
public:
    FrameSettle(QWidget &form, qint16 horizontal, qint16 vertical)
        : QObject(&form)
        , m_form(form)
        , m_horizontal(horizontal)
        , m_vertical(vertical)
        , m_frame(form.frameGeometry().size())
    {
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_form)
            return false;
        if (event->type() == QEvent::Show && !m_expiring) {
            m_expiring = true;
            QTimer::singleShot(1000, this, [this] {
                // The frame may have come with no event to this window, or after the window was
                // placed; if it is known by now, the window is placed with it once more.
                if (m_form.isVisible())
                    placeWithFrameFromWindowSystem(m_form, m_horizontal, m_vertical);
                deleteLater();
            });
        }
        // The frame can arrive without a move or resize of the window itself, so any event may tell.
        if (m_form.isVisible() && m_form.frameGeometry().size() != m_frame) {
            m_frame = m_form.frameGeometry().size();
            place(m_form, m_horizontal, m_vertical);
        }
        return false;
    }

private:
    QWidget &m_form;
    const qint16 m_horizontal;
    const qint16 m_vertical;
    QSize m_frame;
    bool m_expiring = false;
};

} // namespace

float centredEdge(float display, float window, qint16 divisor)
{
    return (display - window) / float(divisor);
}

void Centrar_Form(QWidget &form, qint16 horizontal, qint16 vertical)
{
    if (form.isWindow() && !form.isVisible()) {
        // The outer frame is known only once the window system has a window for it, if then.
        (void)form.winId();
        new FrameSettle(form, horizontal, vertical);
    }
    place(form, horizontal, vertical);
}

} // namespace mdl_general
