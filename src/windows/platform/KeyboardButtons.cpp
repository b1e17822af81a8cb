#include "platform/KeyboardButtons.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace platform {

namespace {

// A key that the focused button did not take travels up to its window, where this filter sees it.
class EnterClicks : public QObject
{
public:
    explicit EnterClicks(QWidget &window)
        : QObject(&window)
        , m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(m_window.focusWidget());
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }

private:
    QWidget &m_window;
};

} // namespace

void enterClicksFocusedButton(QWidget &window)
{
    new EnterClicks(window);
}

} // namespace platform
