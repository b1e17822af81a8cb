#include "screens/Screen.h"

#include "Texts.h"
#include "platform/FileSystem.h"
#include "platform/CentrarForm.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

Screen::Screen(
    const platform::Services &services, QWidget &menu, QSize clientTwips, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , m_services(services)
    , m_menu(menu)
{
    m_menu.hide();
    setFont(msSansSerif(false));
    resize(twips::size(clientTwips.width(), clientTwips.height()));
    mdl_general::Centrar_Form(*this, 2, 2);
}

QString Screen::failureText(const platform::VbError &error)
{
    if (error.number() != platform::FileNotFound)
        return error.description();
    return texts::fileNotFound();
}

void Screen::showFailure(const QString &text)
{
    m_services.messages->MsgBox(this, text, platform::vbExclamation, QStringLiteral("ERROR"));
    m_services.files->Close(1);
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
    if (m_leaving || m_working)
        return;
    m_leaving = true;
    hide();
    deleteLater();
    m_menu.show();
}

void Screen::closeEvent(QCloseEvent *event)
{
    if (m_working) {
        event->ignore();
        return;
    }
    VuelvoMenu();
    event->accept();
}

void Screen::runClick(
    const std::function<void()> &work, const std::function<void(const platform::VbError &)> &report)
{
    if (m_working)
        return;
    m_working = true;
    const auto done = qScopeGuard([this] { m_working = false; });
    try {
        work();
    } catch (const platform::VbError &error) {
        report(error);
    } catch (const std::bad_alloc &) {
        report(platform::VbError(platform::OutOfMemory));
    }
}

void Screen::showPickDialog(platform::CommonDialog &dialog, const QString &title)
{
    dialog.DialogTitle = title;
    dialog.InitDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    dialog.Filter = QStringLiteral("Todos los tipos de arhivos");
    dialog.ShowOpen();
    // The dialog hands back text; the file's own bytes are found again in its folder, and a name that
    // several files would show alike is refused rather than guessed.
    if (!dialog.FileName.isEmpty())
        dialog.FileName = platform::valueOrRaise(platform::resolveShownPath(dialog.FileName));
}

void Screen::refuseSymbolicLink(const QString &path)
{
    const auto self = platform::identityOf(path, platform::Links::DoNotFollow);
    if (self && self->kind == platform::FileKind::SymbolicLink)
        throw platform::VbError(platform::PathAccess,
            platform::errorDescription(platform::PathAccess) + QStringLiteral(": ") + texts::symbolicLinkNotRenamed());
}
