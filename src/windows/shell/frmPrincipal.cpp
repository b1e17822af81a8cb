#include "shell/frmPrincipal.h"

#include "naming/TaggedName.h"
#include "platform/CentrarForm.h"
#include "platform/DropAction.h"
#include "platform/KeyboardButtons.h"
#include "platform/Twips.h"
#include "platform/WindowRole.h"
#include "platform/WindowState.h"
#include "screens/frmAgregoHash.h"
#include "screens/frmConsulta.h"
#include "screens/frmCorroboroHash.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

frmPrincipal::frmPrincipal(const platform::Services &services)
    : QWidget(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_services(services)
    , Image1(makeImage1())
    , cmdMarbeto(
          makeButton("cmdMarbeto", QStringLiteral(":/face_generar.png"), QStringLiteral("Generar Hash"), 660))
    , CorrHas(makeButton(
          "CorrHas", QStringLiteral(":/face_corroborar.png"), QStringLiteral("Corroborar Hash"), 1350))
    , ConHasg(makeButton(
          "ConHasg", QStringLiteral(":/face_consultar.png"), QStringLiteral("Consultar Hash"), 2040))
{
    setObjectName(QStringLiteral("frmPrincipal"));
    platform::setWindowRole(*this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Marbeto V1.2"));
    setWindowIcon(programIcon());
    setFixedSize(twips::size(6285, 3075));

    // The generation button's face takes the colour of inactive window borders, the others the button face.
    QPalette generation = cmdMarbeto->palette();
    generation.setColor(
        QPalette::Button, QApplication::palette().color(QPalette::Inactive, QPalette::Midlight));
    cmdMarbeto->setPalette(generation);

    platform::enterClicksFocusedButton(*this);
    setTabOrder(cmdMarbeto, CorrHas);
    setTabOrder(CorrHas, ConHasg);

    connect(cmdMarbeto, &QPushButton::clicked, this, &frmPrincipal::openScreen<frmAgregoHash>);
    connect(CorrHas, &QPushButton::clicked, this, &frmPrincipal::openScreen<frmCorroboroHash>);
    connect(ConHasg, &QPushButton::clicked, this, &frmPrincipal::openScreen<frmConsulta>);

    mdl_general::Centrar_Form(*this, 2, 2);
    cmdMarbeto->setFocus();
    setAcceptDrops(true);
}

frmPrincipal::~frmPrincipal()
{
    delete m_screen.data();
}

QLabel *frmPrincipal::makeImage1()
{
    // The first picture of the program: the pictures are made available here, before the buttons use theirs.
    loadPictures();
    auto *image = new QLabel(this);
    // The banner starts 8 pixels above the client area, under the title bar, and is drawn unscaled.
    twips::placeControl(image, QStringLiteral("Image1"), 0, -120, 6300, 3195);
    image->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setAccessibleName(QStringLiteral("Marbeto"));
    image->setAccessibleDescription(QStringLiteral("Marca archivos con el Hash de su contenido"));
    return image;
}

QPushButton *frmPrincipal::makeButton(const char *name, const QString &face, const QString &function, int top)
{
    auto *button = new QPushButton(this);
    twips::placeControl(button, QString::fromLatin1(name), 3360, top, 2675, 495);
    button->setIcon(QIcon(face));
    button->setIconSize(QSize(175, 33));
    button->setAutoDefault(false);
    button->setDefault(false);
    // No caption on a picture button: screen readers get its function instead.
    button->setAccessibleName(function);
    button->setAutoFillBackground(true);
    return button;
}

template <class ScreenType> ScreenType *frmPrincipal::openScreen()
{
    if (m_screen)
        return nullptr; // one screen at a time
    auto *screen = new ScreenType(m_services, *this);
    m_screen = screen;
    // Several files or a folder dropped on a screen go to the many-files window in its place.
    connect(screen, &Screen::manyDropped, this, [this, screen](const QStringList &paths) {
        if (m_screen != screen)
            return;
        screen->hide();
        screen->deleteLater();
        m_screen.clear();
        openDropped(paths);
    });
    screen->show();
    return screen;
}

QWidget *frmPrincipal::openScreenWithFile(Which which, const QString &path)
{
    Screen *screen = nullptr;
    switch (which) {
    case Which::Generar:
        screen = openScreen<frmAgregoHash>();
        break;
    case Which::Corroborar:
        screen = openScreen<frmCorroboroHash>();
        break;
    case Which::Consultar:
        screen = openScreen<frmConsulta>();
        break;
    }
    if (screen)
        screen->chooseFile(path);
    return screen;
}

frmVariosArchivos *frmPrincipal::openManyFiles(frmVariosArchivos::Request request)
{
    if (m_screen)
        return nullptr;
    auto *window = new frmVariosArchivos(m_services, *this, std::move(request));
    m_screen = window;
    window->show();
    return window;
}

void frmPrincipal::openDropped(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
        if (!openScreenWithFile(
                naming::readTag(naming::fileNameOf(paths.first())) ? Which::Corroborar : Which::Generar,
                paths.first()))
            show();
        return;
    }
    frmVariosArchivos::Request request;
    request.paths = paths;
    if (!openManyFiles(std::move(request)))
        show();
}

namespace {

// A drop of this computer's files is taken as a copy (or a link), never as a move.
bool takeAsCopy(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasUrls() || data->urls().isEmpty())
        return false;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return false;
    }
    return platform::acceptAsCopy(event);
}

} // namespace

void frmPrincipal::dragEnterEvent(QDragEnterEvent *event)
{
    takeAsCopy(event);
}

void frmPrincipal::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takeAsCopy(event))
        event->ignore();
}

void frmPrincipal::dropEvent(QDropEvent *event)
{
    if (m_screen || !takeAsCopy(event))
        return;
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(QDir::toNativeSeparators(url.toLocalFile()));
    // Acted on once the drop is over, so that the program the files came from is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, paths] { openDropped(paths); }, Qt::QueuedConnection);
}

void frmPrincipal::changeEvent(QEvent *event)
{
    platform::undoMinimiseOrMaximise(*this, event);
    QWidget::changeEvent(event);
}

void frmPrincipal::closeEvent(QCloseEvent *event)
{
    // Only the menu can be closed, and while it is on view no screen exists.
    event->accept();
    QCoreApplication::quit();
}
