#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QRect;
class QWidget;

namespace platform {

// A line break inside a message box's text.
inline const QString CrLf = QStringLiteral("\r\n");

// Flag values a message box understands, and the buttons it answers with.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbMsgBoxRight = 524288,
};
enum MsgBoxResult : int { vbOK = 1, vbYes = 6, vbNo = 7 };

// The modal box the windows report through. Tests replace `ask` and read what was shown.
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    // Shows `prompt` (line breaks as carriage return and line feed) and answers with the button pressed.
    virtual int MsgBox(QWidget *parent, const QString &prompt, int flags, const QString &title);
    // The same, with `names` one to a line in a list that scrolls below the text.
    virtual int MsgBoxWithList(
        QWidget *parent, const QString &prompt, int flags, const QString &title, const QStringList &names);
};

// The widest a box's frame may be on a screen of that available area: two thirds of its width.
[[nodiscard]] int widestFrame(const QRect &available);

// The Qt box for a text, flags and title, not yet shown: icon, buttons, default and escape buttons,
// and alignment follow the flags. Long names in the text may break after "/", "_" and ".", and the
// text can be selected and copied; screen readers get it without the marks that let it break.
[[nodiscard]] std::unique_ptr<QMessageBox> buildMessageBox(
    QWidget *parent, const QString &prompt, int flags, const QString &title);

} // namespace platform
