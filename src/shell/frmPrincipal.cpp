/*
 * Builds the main menu: a banner behind three picture buttons, each of which opens one screen
 * type. openScreen creates that screen as a window of its own; the screen hides this menu while it
 * is open and shows it again when it leaves. Only one screen is open at a time, held in m_screen,
 * which openScreen checks before making another. Closing the menu deletes any open screen and
 * quits the application, since quitting on the last window closed is turned off at startup.
 */
#include "shell/frmPrincipal.h"

#include "screens/frmAgregoHash.h"
#include "screens/frmConsulta.h"
#include "screens/frmCorroboroHash.h"
#include "shell/CentrarForm.h"
#include "shell/Startup.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

frmPrincipal::frmPrincipal(const platform::Services &services)
    : QWidget(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_services(services)
    , Image1(new QLabel(this))
    , cmdMarbeto(
          makeButton("cmdMarbeto", QStringLiteral(":/face_generar.png"), QStringLiteral("Generar Hash"), 660))
    , CorrHas(makeButton(
          "CorrHas", QStringLiteral(":/face_corroborar.png"), QStringLiteral("Corroborar Hash"), 1350))
    , ConHasg(makeButton(
          "ConHasg", QStringLiteral(":/face_consultar.png"), QStringLiteral("Consultar Hash"), 2040))
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Marbeto V1.2"));
    setWindowIcon(QIcon(QStringLiteral(":/gear.png")));
    setFixedSize(twips::size(6285, 3075));

    // The banner starts 8 pixels above the client area, under the title bar, and is drawn unscaled.
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twips::rect(0, -120, 6300, 3195));
    Image1->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Put below its siblings so the buttons, which overlap the banner, are drawn over it and take
    // the clicks.
    Image1->lower();

    // The generation button's face takes the colour of inactive window borders, the others the button face.
    QPalette generation = cmdMarbeto->palette();
    generation.setColor(
        QPalette::Button, QApplication::palette().color(QPalette::Inactive, QPalette::Midlight));
    cmdMarbeto->setPalette(generation);

    // Tab moves down the buttons in the order they are drawn: generate, check, consult.
    setTabOrder(cmdMarbeto, CorrHas);
    setTabOrder(CorrHas, ConHasg);

    // Each button opens its own screen type; a click while a screen is open does nothing.
    connect(cmdMarbeto, &QPushButton::clicked, this, &frmPrincipal::openScreen<frmAgregoHash>);
    connect(CorrHas, &QPushButton::clicked, this, &frmPrincipal::openScreen<frmCorroboroHash>);
    connect(ConHasg, &QPushButton::clicked, this, &frmPrincipal::openScreen<frmConsulta>);

    mdl_general::Centrar_Form(*this, 2, 2);
    cmdMarbeto->setFocus();
}

frmPrincipal::~frmPrincipal()
{
    // A screen still open when the menu is destroyed goes with it; deleting a null pointer does
    // nothing.
    delete m_screen.data();
}

QPushButton *frmPrincipal::makeButton(const char *name, const QString &face, const QString &function, int top)
{
    loadPictures();
    auto *button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    // Every button has the same left edge, width and height in twips; only the top differs, 690
    // twips apart (660, 1350, 2040).
    button->setGeometry(twips::rect(3360, top, 2675, 495));
    button->setIcon(QIcon(face));
    button->setIconSize(QSize(175, 33));
    button->setAutoDefault(false);
    button->setDefault(false);
    // No caption on a picture button: screen readers get its function instead.
    button->setAccessibleName(function);
    button->setToolTip(function);
    button->setAutoFillBackground(true);
    return button;
}

template <class ScreenType> void frmPrincipal::openScreen()
{
    if (m_screen)
        return; // one screen at a time
    // The screen is given the services and this menu; its own constructor hides the menu and makes
    // the screen a top-level window.
    auto *screen = new ScreenType(m_services, *this);
    m_screen = screen;
    screen->show();
}

void frmPrincipal::closeEvent(QCloseEvent *event)
{
    // The open screen is deleted first, then the application is told to quit, since closing its
    // last window does not end it on its own.
    delete m_screen.data();
    event->accept();
    QCoreApplication::quit();
}
