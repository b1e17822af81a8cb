/*
 * Lets the user pick one file and shows its size. On "Generar Hash " it reads the file's digest on
 * a worker, then renames the file so its name carries the digest. Both buttons go through
 * Command1_Click, which hands any raised error to reportFailure. The text box's path links picking
 * to tagging. Tagging holds file number 1 from before the read until the rename, and the done,
 * failed and cancelled ends all give it back.
 */
#include "screens/frmAgregoHash.h"

#include "Texts.h"
#include "naming/TaggedName.h"
#include "platform/Contrast.h"
#include "platform/FrameCaption.h"
#include "platform/Twips.h"
#include "platform/VbError.h"
#include "util/BuscoCarpeta.h"
#include "util/Valido_Caracter.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Both the status text shown during a read and the width that puts the progress bar just after
// that text on the status line.
const QString Working = QStringLiteral("Generando Hash. Por favor espere...");

} // namespace

frmAgregoHash::frmAgregoHash(const platform::Services &services, QWidget &menu)
    : Screen(services, menu, QSize(7560, 2520), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Frame1_0(new QGroupBox(this))
    , Text1_0(new QLineEdit(Frame1_0))
    , Command1_0(new QPushButton(Frame1_0))
    , Command1_2(new QPushButton(Frame1_0))
    , Label1_2(new QLabel(Frame1_0))
    , cmdSalir(new QPushButton(QStringLiteral("Salir"), this))
    , lblEspere(new QLabel(this))
    , CommonDialog1(*services.fileDialogs, this)
{
    setObjectName(QStringLiteral("frmAgregoHash"));
    setWindowIcon(QIcon(QStringLiteral(":/icon_generar.png")));

    twips::placeControl(Frame1_0, QStringLiteral("Frame1(0)"), 120, 240, 7335, 1455);
    platform::drawBorderThroughCaption(*Frame1_0);
    twips::placeControl(Text1_0, QStringLiteral("Text1(0)"), 240, 360, 5055, 375);
    twips::placeControl(Command1_0, QStringLiteral("Command1(0)"), 5400, 360, 1695, 375);
    twips::placeControl(Command1_2, QStringLiteral("Command1(2)"), 5400, 960, 1695, 375);
    // Placed in the frame's free space beside "Generar Hash ": at the frame's lower edge it would be cut off.
    twips::placeControl(Label1_2, QStringLiteral("Label1(2)"), 240, 1020, 3975, 255);
    twips::placeControl(cmdSalir, QStringLiteral("cmdSalir"), 5520, 1920, 1695, 375);
    twips::placeControl(lblEspere, QStringLiteral("lblEspere"), 120, 1920, 5295, 375);
    lblEspere->setFont(msSansSerif(true));
    Text1_0->setAccessibleName(QStringLiteral("Archivo seleccionado"));
    markAsStatus(*lblEspere, QStringLiteral("Estado de la generación"));
    markAsStatus(*Label1_2, QStringLiteral("Tamaño del archivo seleccionado"));

    setTabOrder(Text1_0, Command1_0);
    setTabOrder(Command1_0, Command1_2);
    setTabOrder(Command1_2, cmdSalir);

    // Load.
    lblEspere->clear();
    setWindowTitle(QStringLiteral("Generador de Hash"));
    Command1_0->setText(QStringLiteral("Seleccione el archivo"));
    Command1_2->setText(QStringLiteral("Generar Hash "));
    Text1_0->setReadOnly(true);
    Frame1_0->setTitle(
        QStringLiteral("Seleccione el archivo al que se le generará el Hash y la ruta donde se guardarán:"));

    // The progress bar follows the waiting text on the status line.
    const int barLeft = lblEspere->x() + QFontMetrics(lblEspere->font()).horizontalAdvance(Working) + 8;
    // Salir is not locked, so it can still stop a read. With lblEspere at x 8 and right edge 360
    // (120 and 5295 twips), a 250-pixel Working text gives barLeft 266 and a bar 94 pixels wide.
    setUpReading({ Command1_0, Command1_2 }, this,
        QRect(barLeft, lblEspere->y() + 4, lblEspere->geometry().right() - barLeft, lblEspere->height() - 8));

    connect(Command1_0, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(Command1_2, &QPushButton::clicked, this, [this] { Command1_Click(2); });
    connect(cmdSalir, &QPushButton::clicked, this, &frmAgregoHash::VuelvoMenu);
}

void frmAgregoHash::Command1_Click(int Index)
{
    runClick(
        [&] {
            if (Index == 0)
                pickFile();
            else if (Index == 2)
                startTagging();
        },
        [this](const platform::VbError &error) { reportFailure(error); });
}

void frmAgregoHash::chooseFile(const QString &path)
{
    // A path that is dropped or given at start-up while a read runs is ignored without a message.
    if (isReading())
        return;
    // A file dropped or named at start counts as chosen: the dialog starts in its folder next.
    m_services.fileDialogs->chosen(path);
    runClick([&] { usePickedFile(path); }, [this](const platform::VbError &error) { reportFailure(error); });
}

void frmAgregoHash::pickFile()
{
    showPickDialog(CommonDialog1, QStringLiteral("Seleccione el archivo al que le desea generar el HASH"));
    usePickedFile(CommonDialog1.FileName);
}

void frmAgregoHash::usePickedFile(const QString &shown)
{
    // An empty name means the dialog was cancelled: the box and the size still show the previous
    // file.
    if (shown.isEmpty())
        return;
    // resolvePicked raises for a folder or an ambiguous name; when it does, the earlier choice
    // stays.
    CommonDialog1.FileName = resolvePicked(shown);
    Text1_0->setText(CommonDialog1.FileName);
    // The size is taken when the file is picked, not when it is tagged.
    m_tamanio = platform::FileLen(CommonDialog1.FileName);
    QPalette blue = Label1_2->palette();
    // Pure blue is unreadable on a dark theme's window; there a lighter blue stands in.
    blue.setColor(
        QPalette::WindowText, platform::readableOn(QColor(0, 0, 255), blue.color(QPalette::Window)));
    Label1_2->setPalette(blue);
    Label1_2->setText(QStringLiteral("Tamaño del archivo es de: %1 Bytes").arg(m_tamanio));
}

void frmAgregoHash::startTagging()
{
    // An empty box means no file was picked, or the last one was already tagged and cleared.
    if (Text1_0->text().isEmpty()) {
        m_services.messages->MsgBox(this,
            QStringLiteral("Debe Seleccionar un archivo para la Generación del HASH"),
            platform::vbInformation, QStringLiteral("Faltan Datos"));
        return;
    }
    lblEspere->setText(Working);
    GeneroHash();
}

void frmAgregoHash::GeneroHash()
{
    // The name parts come from the path as it is now and are carried into tagFile, which runs
    // after the read.
    const QString fileName = naming::fileNameOf(Text1_0->text());
    const QString stem = naming::stemOf(fileName);
    const QString extension = naming::extensionOf(fileName);

    const QString path = Text1_0->text();
    // A link is refused before number 1 is taken, so nothing is held when this raises.
    refuseSymbolicLink(path);
    // Number 1 holds the picked file from before the read to the rename, under a read lease: a file
    // another program writes is not tagged.
    holdNumberOne(path);
    // If the lease cannot be had, the raise reaches reportFailure, whose showFailure gives number
    // 1 back.
    platform::raiseIf(numberOne().takeReadLease());
    readDigest(path,
        { [this, path, stem, extension](
              const QString &digestText) { tagFile(path, stem, extension, digestText); },
            [this](const platform::VbError &error) { reportFailure(error); },
            [this] {
                // Neither failure path ran, so number 1 is given back here.
                releaseNumberOne();
                lblEspere->setText(cancelledText());
            } });
}

void frmAgregoHash::tagFile(
    const QString &path, const QString &stem, const QString &extension, const QString &digestText)
{
    // The name gets the digest only if the path still names the file that was read, unchanged: the
    // read may have taken long.
    platform::raiseIf(numberOne().checkUnchanged(path));
    // Reached only when the check passed. When the check raises, the failure path gives number 1
    // back instead.
    releaseNumberOne();

    const QString newName = naming::taggedNameAtGeneration(stem, digestText, extension);
    // The new name stays in the file's own folder. Whatever Name raises goes to reportFailure
    // through the read's done handler.
    platform::Name(path, naming::folderPartOf(path) + newName);

    // Emptying the box makes a second click on Generar Hash ask for a file again.
    Text1_0->clear();
    emptyLabel(*Label1_2);
    m_services.messages->MsgBox(this,
        QStringLiteral("Hash generado exitosamente\r\nNombre del archivo generado:") + newName,
        platform::vbInformation, QStringLiteral("Generación de Hash Correcta"));
    lblEspere->setText(QStringLiteral("Generación de Hash finalizada"));
}

qint16 frmAgregoHash::Valido_Caracter(qint16 &Tecla)
{
    return util::Valido_Caracter(Tecla);
}

QString frmAgregoHash::BuscoCarpeta()
{
    return util::BuscoCarpeta(*m_services.folders, this);
}

void frmAgregoHash::reportFailure(const platform::VbError &error)
{
    // An invalid-call error is reported as a missing valid extension; any other error gets the
    // text failureText gives it.
    showFailure(error.number() == platform::InvalidCall ? texts::noValidExtension() : failureText(error));
    lblEspere->setText(QStringLiteral("Error en la Generación del HASH"));
}
