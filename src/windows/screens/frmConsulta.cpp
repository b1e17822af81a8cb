#include "screens/frmConsulta.h"

#include "platform/Contrast.h"
#include "platform/ShownNames.h"
#include "platform/Twips.h"
#include "platform/VbError.h"
#include "screens/PathLabel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString Caption = QStringLiteral("Hash del Archivo ");

} // namespace

frmConsulta::frmConsulta(const platform::Services &services, QWidget &menu)
    : Screen(services, menu, QSize(5775, 2535), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , grdDatos(new QFrame(this))
    , cmdSel(new QPushButton(QStringLiteral("Seleccionar Archivo"), grdDatos))
    , txtHash(new QLineEdit(grdDatos))
    , lblHash(new PathLabel(Caption, grdDatos))
    , cmdSalir(new QPushButton(QStringLiteral("Salir"), this))
    , statusLine(new QLabel(grdDatos))
    , CommonDialog1(*services.fileDialogs, this)
{
    setObjectName(QStringLiteral("frmConsulta"));
    setWindowTitle(QStringLiteral("Consulta de Hash"));
    setWindowIcon(QIcon(QStringLiteral(":/icon_consultar.png")));
    setFixedSize(size());

    twips::placeControl(grdDatos, QStringLiteral("grdDatos"), 120, 120, 5535, 1815);
    grdDatos->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    twips::placeControl(cmdSel, QStringLiteral("cmdSel"), 480, 240, 4455, 375);

    twips::placeControl(txtHash, QStringLiteral("txtHash"), 480, 1200, 4455, 375);
    txtHash->setAlignment(Qt::AlignCenter);

    twips::placeControl(lblHash, QStringLiteral("lblHash"), 480, 960, 4455, 255);
    lblHash->setAlignment(Qt::AlignCenter);
    lblHash->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblHash->setAutoFillBackground(true);
    QPalette yellow = lblHash->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 192));
    // Greyed as a disabled label is, but dark enough to be read on the yellow.
    const QColor grey = platform::readableOn(
        yellow.color(QPalette::Disabled, QPalette::WindowText), yellow.color(QPalette::Window));
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        yellow.setColor(group, QPalette::WindowText, grey);
    lblHash->setPalette(yellow);
    lblHash->setFont(msSansSerif(true));
    lblHash->setEnabled(false);

    twips::placeControl(cmdSalir, QStringLiteral("cmdSalir"), 2040, 2040, 1695, 375);
    grdDatos->setAccessibleName(QStringLiteral("Consulta"));
    txtHash->setAccessibleName(QStringLiteral("Hash del archivo"));

    // The free strip between the digest box and the frame's lower edge.
    const QRect under(txtHash->x(), txtHash->geometry().bottom() + 2, txtHash->width(), 13);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setGeometry(under);
    statusLine->setAlignment(Qt::AlignCenter);
    markAsStatus(*statusLine, QStringLiteral("Estado de la consulta"));
    setUpReading({ cmdSel }, grdDatos, under);

    setTabOrder(cmdSel, txtHash);
    setTabOrder(txtHash, cmdSalir);

    connect(cmdSel, &QPushButton::clicked, this, &frmConsulta::cmdSel_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmConsulta::VuelvoMenu);
}

void frmConsulta::cmdSel_Click()
{
    const bool picked = runSteps({
        [&] { txtHash->clear(); },
        [&] {
            CommonDialog1.Flags = platform::cdlOFNFileMustExist | platform::cdlOFNHideReadOnly;
            CommonDialog1.FilterIndex = 1;
        },
        [&] { CommonDialog1.setAction(1); },
    });
    if (picked)
        showDigestOf(CommonDialog1.FileName);
}

void frmConsulta::chooseFile(const QString &path)
{
    if (isReading())
        return;
    // A file dropped or named at start counts as chosen: the dialog starts in its folder next.
    m_services.fileDialogs->chosen(path);
    if (runSteps({ [&] { txtHash->clear(); } }))
        showDigestOf(path);
}

void frmConsulta::showDigestOf(const QString &shown)
{
    emptyLabel(*statusLine);
    QString fullPath;
    bool reading = false;
    const bool goOn = runSteps({
        // Only the file whose name the dialog showed is read, never a look-alike.
        [&] { fullPath = platform::valueOrRaise(platform::resolveShownPath(shown)); },
        [&] { lblHash->setPath(fullPath); },
        [&] {
            readDigest(fullPath,
                { [this](const QString &digestText) { txtHash->setText(digestText); },
                    [this](const platform::VbError &) {
                        if (!CommonDialog1.CancelError)
                            txtHash->clear();
                    },
                    [this] { statusLine->setText(cancelledText()); } });
            reading = true;
        },
    });
    // A digest that could not even start ends, as a failed one does, as an empty digest box.
    if (goOn && !reading)
        txtHash->clear();
}

bool frmConsulta::runSteps(const std::vector<std::function<void()>> &steps)
{
    // A failed step is never shown: the query goes on with the next one unless the dialog's
    // cancel-error flag asks to stop, so a failed digest ends as an empty digest box.
    for (const auto &step : steps) {
        try {
            step();
        } catch (const std::exception &) {
            if (CommonDialog1.CancelError)
                return false;
        }
    }
    return true;
}
