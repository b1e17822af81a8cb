/*
 * The verification screen's flow. A button pick or a dropped file passes through usePickedFile,
 * which resolves the shown name, puts it in the path box and takes its length. A verify click
 * splits the file name into digest, stem and extension, holds the file open under a read lease and
 * reads its digest off the window's thread. The Checked record, copied into the completion
 * callback, carries the name parts and the held file to compareDigests, which may rename the file
 * with the new digest. Failures from either click reach reportFailure through runClick.
 */
#include "screens/frmCorroboroHash.h"

#include "naming/TaggedName.h"
#include "platform/FrameCaption.h"
#include "platform/OpenedFile.h"
#include "platform/Twips.h"
#include "platform/VbError.h"
#include "util/BuscoCarpeta.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Working = QStringLiteral("Corroborando Hash... Por Favor Espere...");

} // namespace

frmCorroboroHash::frmCorroboroHash(const platform::Services &services, QWidget &menu)
    : Screen(services, menu, QSize(10245, 3285), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Frame1_0(new QGroupBox(this))
    , Command1_0(new QPushButton(Frame1_0))
    , Text1_0(new QLineEdit(Frame1_0))
    , Command1_1(new QPushButton(Frame1_0))
    , Text1_1(new QLineEdit(Frame1_0))
    , cmdSalir(new QPushButton(QStringLiteral("Salir"), this))
    , Label1_2(new QLabel(Frame1_0))
    , lbFinal(new QLabel(QStringLiteral("Archivo Final:"), Frame1_0))
    , lblCorroboroHash(new QLabel(this))
    , CommonDialog1(*services.fileDialogs, this)
{
    setObjectName(QStringLiteral("frmCorroboroHash"));
    // This screen has no icon of its own; an empty picture keeps the program's from standing in.
    QPixmap noIcon(32, 32);
    noIcon.fill(Qt::transparent);
    setWindowIcon(QIcon(noIcon));

    twips::placeControl(Frame1_0, QStringLiteral("Frame1(0)"), 120, 120, 9975, 2535);
    platform::drawBorderThroughCaption(*Frame1_0);
    twips::placeControl(Command1_0, QStringLiteral("Command1(0)"), 3960, 240, 1695, 375);
    twips::placeControl(Text1_0, QStringLiteral("Text1(0)"), 120, 720, 9735, 375);
    twips::placeControl(Command1_1, QStringLiteral("Command1(1)"), 3960, 1320, 1695, 375);
    twips::placeControl(Text1_1, QStringLiteral("Text1(1)"), 120, 2040, 9735, 375);
    twips::placeControl(cmdSalir, QStringLiteral("cmdSalir"), 8400, 2760, 1695, 375);
    twips::placeControl(Label1_2, QStringLiteral("Label1(2)"), 240, 1440, 3975, 255);
    twips::placeControl(lbFinal, QStringLiteral("lbFinal"), 140, 1800, 3615, 255);
    lbFinal->setBuddy(Text1_1);
    Text1_0->setAccessibleName(QStringLiteral("Archivo seleccionado"));
    Text1_1->setAccessibleName(QStringLiteral("Archivo Final"));
    markAsStatus(*lblCorroboroHash, QStringLiteral("Estado de la corroboración"));
    twips::placeControl(lblCorroboroHash, QStringLiteral("lblCorroboroHash"), 120, 2760, 5535, 255);

    setTabOrder(Command1_0, Text1_0);
    setTabOrder(Text1_0, Command1_1);
    setTabOrder(Command1_1, Text1_1);
    setTabOrder(Text1_1, cmdSalir);

    // Load.
    setWindowTitle(QStringLiteral("Corroboración de Hash"));
    Command1_0->setText(QStringLiteral("Seleccione el archivo"));
    Command1_1->setText(QStringLiteral("Corroborar Hash "));
    Text1_0->setReadOnly(true);
    Text1_1->setReadOnly(true);
    Frame1_0->setTitle(QStringLiteral("Seleccione el archivo que quiere corroborar su Hash:"));

    // The progress bar follows the waiting text on the status line, up to "Salir".
    const int barLeft
        = lblCorroboroHash->x() + QFontMetrics(lblCorroboroHash->font()).horizontalAdvance(Working) + 8;
    setUpReading({ Command1_0, Command1_1 }, this,
        QRect(barLeft, lblCorroboroHash->y(), cmdSalir->x() - 8 - barLeft, lblCorroboroHash->height()));

    // Both buttons share Command1_Click, told apart by the index passed here.
    connect(Command1_0, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(Command1_1, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(cmdSalir, &QPushButton::clicked, this, &frmCorroboroHash::VuelvoMenu);
}

void frmCorroboroHash::Command1_Click(int Index)
{
    // Whatever pickFile or verify raises is caught here and handed to reportFailure, so a failed
    // step ends the click with a message box.
    runClick(
        [&] {
            if (Index == 0)
                pickFile();
            else if (Index == 1)
                verify();
        },
        [this](const platform::VbError &error) { reportFailure(error); });
}

void frmCorroboroHash::chooseFile(const QString &path)
{
    // A file dropped while a digest is being read is ignored, so the path box keeps naming the
    // file under check.
    if (isReading())
        return;
    // A file dropped or named at start counts as chosen: the dialog starts in its folder next.
    m_services.fileDialogs->chosen(path);
    runClick([&] { usePickedFile(path); }, [this](const platform::VbError &error) { reportFailure(error); });
}

void frmCorroboroHash::pickFile()
{
    showPickDialog(CommonDialog1, QStringLiteral("Seleccione el archivo al que le desea corroborar el HASH"));
    usePickedFile(CommonDialog1.FileName);
}

void frmCorroboroHash::usePickedFile(const QString &shown)
{
    // An empty name leaves the path box and the stored length as they were.
    if (shown.isEmpty())
        return;
    // The resolved path is stored back, so the box, the length and a later verify all refer to the
    // same file.
    CommonDialog1.FileName = resolvePicked(shown);
    Text1_0->setText(CommonDialog1.FileName);
    m_tamanio = platform::FileLen(CommonDialog1.FileName);
}

void frmCorroboroHash::verify()
{
    // The waiting text is set first; on false it is cleared at once, on true a callback of the
    // read clears or replaces it.
    lblCorroboroHash->setText(Working);
    // A read keeps the waiting text until its boxes are answered.
    if (!CorroboroHash())
        emptyLabel(*lblCorroboroHash);
}

bool frmCorroboroHash::CorroboroHash()
{
    // Filled here and copied by value into the success callback, so it outlives this call; the
    // shared held file stays open until the last copy goes.
    Checked checked;
    checked.path = Text1_0->text();
    checked.nomArc = naming::fileNameOf(checked.path);

    QString menError;
    // An untagged name leaves menError non-empty; the message box shows it and no file is opened
    // or read.
    naming::ObtengoHashString(checked.nomArc, checked.strHash, checked.nombreArc, checked.ExtenArc, menError);
    if (!menError.isEmpty()) {
        m_services.messages->MsgBox(this, menError, platform::vbCritical, QStringLiteral("ERROR"));
        return false;
    }

    // Held from before the read to the rename, so that a "Sí" renames the file that was read.
    checked.held
        = platform::valueOrRaise(platform::OpenedFile::open(checked.path, platform::OpenAccess::Read));
    // Under a read lease: the digest of a file another program writes is neither shown nor given.
    platform::raiseIf(checked.held->takeReadLease());
    // Number 1 holds the file while its digest is read.
    holdNumberOne(checked.path);
    readDigest(checked.path,
        { [this, checked](const QString &HashdeArchivo) {
             releaseNumberOne();
             // A write by another program during the read breaks the lease and makes this raise
             // before any comparison or rename.
             platform::raiseIf(checked.held->leaseKept());
             compareDigests(checked, HashdeArchivo);
             emptyLabel(*lblCorroboroHash);
         },
            [this](const platform::VbError &error) { reportFailure(error); },
            [this] {
                releaseNumberOne();
                lblCorroboroHash->setText(cancelledText());
            } });
    // True only means the read has started; the answer arrives later through one of the three
    // callbacks.
    return true;
}

void frmCorroboroHash::compareDigests(const Checked &checked, const QString &HashdeArchivo)
{
    const QString &path = checked.path;
    const QString &strHash = checked.strHash;
    // Exact text comparison, so two digests that differ only in letter case count as different.
    if (strHash == HashdeArchivo) {
        m_services.messages->MsgBox(this, QStringLiteral("El HASH del archivo es correcto"),
            platform::vbMsgBoxRight, QStringLiteral("Corroboración de HASH"));
        return;
    }

    const QString question = QStringLiteral("El HASH obtenido del archivo solicitado no es valido") + CrLf
        + QStringLiteral("(HASH del archivo: ") + HashdeArchivo + CrLf
        + QStringLiteral("HASH obtenido tras la verificación: ") + strHash + QStringLiteral(")") + CrLf + CrLf
        + QStringLiteral("Desea cambiarlo?");
    // The second button is the default, so Enter keeps the old name rather than renaming.
    const int answer = m_services.messages->MsgBox(this, question,
        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2, QStringLiteral("Atención"));
    if (answer == platform::vbYes) {
        // Checked just before the rename, so a link put in place of the file is not followed.
        refuseSymbolicLink(path);
        // The answer may come long after the read: the file renamed must still be the one read.
        platform::raiseIf(checked.held->checkUnchanged(path));
        // The path returned by the rename is shown in the final-file box.
        Text1_1->setText(naming::CambioHashArchivo(
            path, checked.nomArc, HashdeArchivo, checked.nombreArc, checked.ExtenArc));
        m_services.messages->MsgBox(this, QStringLiteral("El archivo se modificó satisfactoriamente"),
            platform::vbOKOnly, QStringLiteral("Corroboración de HASH"));
    } else {
        m_services.messages->MsgBox(this, QStringLiteral("El archivo mantendrá el código Hash inválido"),
            platform::vbExclamation, QStringLiteral("HASH inválido"));
    }
}

void frmCorroboroHash::BuscoCarpeta()
{
    Text1_1->setText(util::BuscoCarpeta(*m_services.folders, this));
}

void frmCorroboroHash::reportFailure(const platform::VbError &error)
{
    showFailure(failureText(error));
    // The waiting text is cleared so it does not outlive a failed check.
    emptyLabel(*lblCorroboroHash);
}
