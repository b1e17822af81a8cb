#include "platform/MessageBox.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace platform {

namespace {

// Invisible, and a place where a line may break: long names carry no blanks to break at.
constexpr QChar BreakHere = QChar(0x200B);

// Room the icon and the margins take beside a box's text, in pixels, near enough to tell which runs
// of text could never fit on one line.
constexpr int RoomBesideText = 140;

QString withoutBreaks(QString text)
{
    return text.remove(BreakHere);
}

// Lets the label break a long name after "/", "_" and "."; a run without them that is wider than
// `widest` may break anywhere.
QString breakable(const QString &text, const QFontMetrics &metrics, int widest)
{
    QString result;
    result.reserve(text.size() * 2);
    QString run;
    const auto endRun = [&] {
        if (metrics.horizontalAdvance(run) > widest) {
            for (qsizetype i = 0; i < run.size(); ++i) {
                result += run[i];
                const bool pairStarts = run[i].isHighSurrogate() && i + 1 < run.size();
                if (!pairStarts && i + 1 < run.size())
                    result += BreakHere;
            }
        } else {
            result += run;
        }
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            endRun();
            result += c;
            continue;
        }
        run += c;
        const bool nextIsText = i + 1 < text.size() && !text[i + 1].isSpace();
        if ((c == u'/' || c == u'_' || c == u'.' || c == u'\\') && nextIsText) {
            endRun();
            result += BreakHere;
        }
    }
    endRun();
    return result;
}

// Qt wraps a box's text once the box would be wider than half the screen or 500 pixels; our texts break
// their lines themselves, so this box is as wide as its widest line, up to two thirds of the screen,
// and wraps only what would not fit. Its text can be selected and copied (Ctrl+C), without the
// invisible break marks.
class LineBreakingBox : public QMessageBox
{
public:
    LineBreakingBox(QWidget *parent, const QString &text)
        : QMessageBox(parent)
        , m_text(text)
    { }

    void watchLabel()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return;
        label->installEventFilter(this);
        // The label's own menu would copy the break marks along.
        auto *copy = new QAction(QStringLiteral("Copiar"), label);
        connect(copy, &QAction::triggered, this, [this, label] { copyFrom(label); });
        label->addAction(copy);
        label->setContextMenuPolicy(Qt::ActionsContextMenu);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        fitWidestLine();
        // A window placed once its frame is known moves after its box came up: the box follows it.
        if (!m_owner && parentWidget()) {
            m_owner = parentWidget()->window();
            m_owner->installEventFilter(this);
        }
    }
    bool event(QEvent *event) override
    {
        // Qt sizes the box again on every layout request; it is fitted again after it.
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible())
            fitWidestLine();
        return handled;
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            copyFrom(findChild<QLabel *>(QStringLiteral("qt_msgbox_label")));
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_owner) {
            if (event->type() == QEvent::Move && isVisible()) {
                QRect frame = frameGeometry();
                frame.moveCenter(m_owner->geometry().center());
                move(frame.topLeft());
            }
            return false;
        }
        auto *label = qobject_cast<QLabel *>(watched);
        if (!label)
            return QMessageBox::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            copyFrom(label);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease
            && QGuiApplication::clipboard()->supportsSelection()) {
            // The label hands its selection to the system as it is released; it goes again, clean.
            QTimer::singleShot(0, label, [label] {
                if (label->hasSelectedText())
                    QGuiApplication::clipboard()->setText(
                        withoutBreaks(label->selectedText()), QClipboard::Selection);
            });
        }
        return false;
    }

private:
    // The selected part of the text, or all of it.
    void copyFrom(const QLabel *label)
    {
        const QString text
            = label && label->hasSelectedText() ? withoutBreaks(label->selectedText()) : m_text;
        QGuiApplication::clipboard()->setText(text);
    }

    void fitWidestLine()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout() || !screen())
            return;
        // Where Qt put the box, centred on its parent, stays its centre. Qt sizes the box keeping its
        // top-left corner, so once fitted the centre is found from that corner and the fitted size.
        const QPoint centre = m_fitted.isValid()
            ? geometry().topLeft() + QPoint(m_fitted.width() / 2, m_fitted.height() / 2)
            : geometry().center();
        const QRect available = screen()->availableGeometry();
        const int frameWidth = frameGeometry().width() - width();
        const int widest = widestFrame(available) - frameWidth;

        label->setWordWrap(false);
        layout()->activate();
        int boxWidth = layout()->totalMinimumSize().width();
        if (boxWidth > widest) {
            label->setWordWrap(true);
            boxWidth = widest;
        }
        layout()->activate();
        const int boxHeight = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(boxWidth)
                                                            : layout()->totalMinimumSize().height();

        // Kept within the screen.
        const int frameLeft = geometry().left() - frameGeometry().left();
        QRect client(QPoint(), QSize(boxWidth, boxHeight));
        client.moveCenter(centre);
        client.moveLeft(qBound(available.left() + frameLeft, client.left(),
            available.right() + 1 - (frameWidth - frameLeft) - boxWidth));
        setFixedSize(boxWidth, boxHeight);
        setGeometry(client);
        m_fitted = client.size();
        // The size is settled; the layout requests it made are not to size the box once more.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }

    QSize m_fitted;
    const QString m_text;
    QPointer<QWidget> m_owner;
};

} // namespace

int widestFrame(const QRect &available)
{
    return available.width() * 2 / 3;
}

std::unique_ptr<QMessageBox> buildMessageBox(
    QWidget *parent, const QString &prompt, int flags, const QString &title)
{
    // The texts break lines with CR LF; the label wants a bare line feed.
    const QString text = QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto owned = std::make_unique<LineBreakingBox>(parent, text);
    LineBreakingBox *const box = owned.get();
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int widestText = screen ? widestFrame(screen->availableGeometry()) - RoomBesideText : 400;
    box->setText(breakable(text, box->fontMetrics(), widestText));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->watchLabel();
    // A speech synthesiser would spell a name broken by the marks letter by letter.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setAccessibleName(text);
    box->setAccessibleDescription(text);

    switch (flags & 0x70) {
    case vbCritical:
        box->setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box->setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box->setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }

    if ((flags & 0x7) == vbYesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton((flags & vbDefaultButton2) ? QMessageBox::No : QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }

    if (flags & vbMsgBoxRight) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    // A short text makes a narrow box whose title the window manager would cut; keep room for the title.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        QFont titleFont = box->font();
        titleFont.setBold(true);
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) + 120;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    return owned;
}

namespace {

// Ends `loop` once `window` is on view.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(QWindow &window, QEventLoop &loop)
        : m_loop(loop)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

// A box that comes up with its window (a file named at start that is not there) would be centred on a
// window that the window system has not placed yet, and cover its title: it waits, a second at most,
// until the window is on view and has taken its place.
void waitUntilPlaced(const QWidget *parent)
{
    const QWidget *window = parent ? parent->window() : nullptr;
    QWindow *handle = window && window->isVisible() ? window->windowHandle() : nullptr;
    if (!handle || handle->isExposed())
        return;
    QEventLoop loop;
    const ExposeWatch watch(*handle, loop);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The moves that placing it brought are taken before the box is centred on it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

int MessageBoxService::MsgBox(QWidget *parent, const QString &prompt, int flags, const QString &title)
{
    return MsgBoxWithList(parent, prompt, flags, title, {});
}

int MessageBoxService::MsgBoxWithList(
    QWidget *parent, const QString &prompt, int flags, const QString &title, const QStringList &names)
{
    waitUntilPlaced(parent);
    const auto box = buildMessageBox(parent, prompt, flags, title);
    if (!names.isEmpty())
        box->setDetailedText(names.join(u'\n'));
    box->exec();
    const auto *clicked = box->clickedButton();
    if (clicked == box->button(QMessageBox::Yes))
        return vbYes;
    if (clicked == box->button(QMessageBox::No))
        return vbNo;
    return vbOK;
}

} // namespace platform
