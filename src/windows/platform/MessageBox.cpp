#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace platform {

namespace {

// Qt wraps a box's text once the box would be wider than half the screen or 500 pixels; our texts break
// their lines themselves, so this box is as wide as its widest line and wraps only what would not fit
// on the screen at all.
class LineBreakingBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        fitWidestLine();
    }
    bool event(QEvent *event) override
    {
        // Qt sizes the box again on every layout request; it is fitted again after it.
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible())
            fitWidestLine();
        return handled;
    }

private:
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
        const int widest = available.width() - frameWidth;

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
};

} // namespace

std::unique_ptr<QMessageBox> buildMessageBox(
    QWidget *parent, const QString &prompt, int flags, const QString &title)
{
    std::unique_ptr<QMessageBox> box = std::make_unique<LineBreakingBox>(parent);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    // The texts break lines with CR LF; the label wants a bare line feed.
    box->setText(QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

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
    return box;
}

int MessageBoxService::MsgBox(QWidget *parent, const QString &prompt, int flags, const QString &title)
{
    const auto box = buildMessageBox(parent, prompt, flags, title);
    box->exec();
    const auto *clicked = box->clickedButton();
    if (clicked == box->button(QMessageBox::Yes))
        return vbYes;
    if (clicked == box->button(QMessageBox::No))
        return vbNo;
    return vbOK;
}

} // namespace platform
