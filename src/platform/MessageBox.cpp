/*
 * Builds a Qt message box from a prompt, a flag word and a title, and runs it modally to turn the
 * clicked button back into a result number. buildMessageBox reads the flag word in parts: the bits
 * under 0x70 choose the icon, those under 0x7 choose between Yes/No and a lone OK, and two single
 * flags make No the default and right-align the text. MsgBox builds, runs and maps the click; the
 * box is freed by its unique_ptr when MsgBox returns.
 */
#include "platform/MessageBox.h"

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

    // Only the icon bits are compared, so any other value there, zero included, shows no icon.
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

    // Any button value other than vbYesNo gives a lone OK; on a Yes/No box Escape answers No, so
    // dismissing it is never taken for Yes.
    if ((flags & 0x7) == vbYesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton((flags & vbDefaultButton2) ? QMessageBox::No : QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }

    // The label is found by Qt's own object name; when none is found, wrapping and alignment stay
    // as Qt sets them.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        // Lines break where the text breaks them, not inside a long file name.
        label->setWordWrap(false);
        if (flags & vbMsgBoxRight)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
    // Anything but Yes or No, the OK button included, gives vbOK.
    return vbOK;
}

} // namespace platform
