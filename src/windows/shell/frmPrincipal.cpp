#include "shell/frmPrincipal.h"

#include "naming/TaggedName.h"
#include "platform/CentrarForm.h"
#include "platform/Contrast.h"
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
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// A button that is a picture: the picture covers the style's focus frame, so the focus is drawn over
// it as a ring that stands out from the banner around the button.
class PictureButton : public QPushButton
{
public:
    PictureButton(QWidget *parent, const QColor &ring)
        : QPushButton(parent)
        , m_ring(ring)
    { }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(m_ring, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }

private:
    QColor m_ring;
};

// Of black, white and a strong blue, the colour that stands out most from the banner's pixels just
// outside `area` (the one whose weakest contrast with them is greatest).
QColor ringColourAround(const QImage &banner, const QRect &area)
{
    const QRect band = area.adjusted(-3, -3, 3, 3).intersected(banner.rect());
    QColor best = Qt::black;
    double bestWorst = 0;
    for (const QColor candidate : { QColor(Qt::black), QColor(Qt::white), QColor(0x00, 0x3C, 0xB4) }) {
        double worst = 21;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                if (area.contains(x, y))
                    continue;
                worst = std::min(worst, platform::contrastRatio(candidate, banner.pixelColor(x, y)));
            }
        }
        if (worst > bestWorst) {
            bestWorst = worst;
            best = candidate;
        }
    }
    return best;
}

} // namespace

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
    // The banner is drawn 8 pixels above the client area.
    const QRect area = twips::rect(3360, top, 2675, 495).translated(0, 8);
    auto *button = new PictureButton(this, ringColourAround(QImage(QStringLiteral(":/banner.png")), area));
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
