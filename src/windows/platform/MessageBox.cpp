#include "platform/MessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

namespace platform {

std::unique_ptr<QMessageBox> buildMessageBox(
    QWidget *parent, const QString &prompt, int flags, const QString &title)
{
    auto box = std::make_unique<QMessageBox>(parent);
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
