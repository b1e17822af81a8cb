#pragma once

#include "platform/Services.h"

#include <QFont>
#include <QWidget>

class frmPrincipal;

// What the three screens share with the shell: their load step hides the menu and centres them, "Salir"
// leaves through VuelvoMenu, and a screen that the window system closes leaves the same way, so that
// the program is never left running with no window on view.
class Screen : public QWidget
{
    Q_OBJECT

public:
    // The text for a failure numbered 53, the same on the screens that report failures.
    static QString fileNotFoundText();
    // "MS Sans Serif" 8.25 points, or the nearest sans serif of the same metrics the system has.
    static QFont msSansSerif(bool bold);

protected:
    Screen(const platform::Services &services, frmPrincipal &menu, QSize clientTwips, Qt::WindowFlags flags);

    // Hides and unloads this screen and shows the menu again where it was.
    void VuelvoMenu();
    void closeEvent(QCloseEvent *event) override;

    const platform::Services &m_services;

private:
    frmPrincipal &m_menu;
    bool m_leaving = false;
};
