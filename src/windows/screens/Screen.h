#pragma once

#include "platform/Services.h"
#include "platform/VbError.h"

#include <QFont>
#include <QWidget>

#include <functional>



// What the three screens share with the shell: their load step hides the menu and centres them, "Salir"
// leaves through VuelvoMenu, and a screen that the window system closes leaves the same way, so that
// the program is never left running with no window on view.
class Screen : public QWidget
{
    Q_OBJECT

public:
    // What a failed click says: the fixed text for 53 (file not found), otherwise the description.
    static QString failureText(const platform::VbError &error);
    // "MS Sans Serif" 8.25 points, or the nearest sans serif of the same metrics the system has.
    static QFont msSansSerif(bool bold);

protected:
    Screen(const platform::Services &services, QWidget &menu, QSize clientTwips, Qt::WindowFlags flags);

    // Hides and unloads this screen and shows the menu again where it was; not while a click works.
    void VuelvoMenu();

    // Runs the work of one click and hands any failure to `report`. While it runs, a second click (the
    // one pass of pending events that paints the waiting text could deliver it) and "Salir" do nothing.
    void runClick(
        const std::function<void()> &work, const std::function<void(const platform::VbError &)> &report);

    // Reports a failed click in a box and gives back file number 1, which the failed work may hold.
    void showFailure(const QString &text);

    // Shows the open-file dialog as the tagging screens set it up; its FileName holds the answer, as
    // the exact bytes of the file's name.
    static void showPickDialog(platform::CommonDialog &dialog, const QString &title);
    // A link is never renamed: renaming it would leave the file it names untagged.
    static void refuseSymbolicLink(const QString &path);
    void closeEvent(QCloseEvent *event) override;

    const platform::Services &m_services;

private:
    QWidget &m_menu;
    bool m_leaving = false;
    bool m_working = false;
};
