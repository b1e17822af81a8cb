/*
 * Carries out the steps the screens share: building one hides the menu, sizes the client area from
 * twips and centres the window; leaving, by Salir or by the window system's close, hides the
 * screen, schedules its deletion and shows the menu again.
 */
#include "shell/Screen.h"

#include "shell/CentrarForm.h"
#include "shell/Twips.h"
#include "shell/frmPrincipal.h"

#include <QCloseEvent>

Screen::Screen(const platform::Services &services, frmPrincipal &menu, QSize clientTwips, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), m_services(services), m_menu(menu)
{
    m_menu.hide();
    setFont(msSansSerif(false));
    resize(twips::size(clientTwips.width(), clientTwips.height()));
    mdl_general::Centrar_Form(*this, 2, 2);
}

QString Screen::fileNotFoundText()
{
    return QStringLiteral("El archivo no se encuentra en el path seleccionado, \r\n"
                          "corrobore la ubicación del archivo al que quiere generarle HASH");
}

QFont Screen::msSansSerif(bool bold)
{
    QFont font;
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                       QStringLiteral("Liberation Sans"), QStringLiteral("Arial") });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

void Screen::VuelvoMenu()
{
    if (m_leaving)
        return;
    // The flag makes a second call, such as a close that follows Salir, do nothing, so deleteLater
    // and show run only once.
    m_leaving = true;
    hide();
    deleteLater();
    m_menu.show();
}

void Screen::closeEvent(QCloseEvent *event)
{
    VuelvoMenu();
    event->accept();
}
