#include "screens/Screen.h"

#include "Texts.h"
#include "platform/CentrarForm.h"
#include "platform/DropAction.h"
#include "platform/FileIdentity.h"
#include "platform/KeyboardButtons.h"
#include "platform/MessageBox.h"
#include "platform/OpenedFile.h"
#include "platform/ProgressAccessibility.h"
#include "platform/ShownNames.h"
#include "platform/SystemErrors.h"
#include "platform/Twips.h"
#include "platform/WindowRole.h"
#include "platform/WindowState.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// How often the progress bar follows the read, and how long a read runs before the bar shows: a
// file read in less time never shows one.
constexpr int ProgressIntervalMs = 50;
constexpr qint64 ProgressShownAfterMs = 400;
constexpr int ProgressSteps = 1000;

} // namespace

Screen::Screen(const platform::Services &services, QWidget &menu, QSize clientTwips, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , m_services(services)
    , m_menu(menu)
    , m_job(new DigestJob(services, this))
    , m_progressTimer(new QTimer(this))
{
    m_menu.hide();
    setFont(msSansSerif(false));
    setAcceptDrops(true);
    platform::enterClicksFocusedButton(*this);
    // The query screen is a fixed dialog; the tagging screens are windows of their own.
    platform::setWindowRole(
        *this, (flags & Qt::WindowType_Mask) == Qt::Tool ? QAccessible::Dialog : QAccessible::Window);
    resize(twips::size(clientTwips.width(), clientTwips.height()));
    mdl_general::Centrar_Form(*this, 2, 2);

    m_progressTimer->setInterval(ProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &Screen::showProgress);
    connect(m_job, &DigestJob::finished, this, &Screen::readEnded);
}

Screen::~Screen()
{
    if (isReading()) {
        // The program is ending mid-read: the job stops and gives its number back; number 1, the
        // screen's hold on the picked file, goes with the screen.
        delete m_job;
    }
}

QString Screen::failureText(const platform::VbError &error)
{
    if (error.number() != platform::FileNotFound)
        return error.description();
    return texts::fileNotFound().join(platform::CrLf);
}

void Screen::markAsStatus(QLabel &label, const QString &what)
{
    // Its name is its text, as for any label, so that a change of text is told as a change of name;
    // the description says what it is.
    label.setAccessibleDescription(what);
}

void Screen::emptyLabel(QLabel &label)
{
    label.setText(QString());
}

QString Screen::cancelledText()
{
    return QStringLiteral("Operación cancelada");
}

void Screen::showFailure(const QString &text)
{
    m_services.messages->MsgBox(this, text, platform::vbExclamation, QStringLiteral("ERROR"));
    releaseNumberOne();
}

void Screen::holdNumberOne(const QString &path)
{
    m_numberOne = m_services.files->lease(1, path, platform::OpenAccess::Read);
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

bool Screen::isReading() const
{
    return m_job->isRunning();
}

void Screen::VuelvoMenu()
{
    if (m_leaving)
        return;
    if (isReading()) {
        stopReading(true);
        return;
    }
    m_leaving = true;
    hide();
    deleteLater();
    m_menu.show();
}

void Screen::closeEvent(QCloseEvent *event)
{
    if (isReading()) {
        event->ignore();
        stopReading(true);
        return;
    }
    VuelvoMenu();
    event->accept();
}

void Screen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isReading()) {
        stopReading(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Screen::changeEvent(QEvent *event)
{
    platform::undoMinimiseOrMaximise(*this, event);
    QWidget::changeEvent(event);
}

bool Screen::takeAsCopy(QDropEvent *event) const
{
    if (!event->mimeData()->hasUrls() || isReading())
        return false;
    return platform::acceptAsCopy(event);
}

void Screen::dragEnterEvent(QDragEnterEvent *event)
{
    takeAsCopy(event);
}

void Screen::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takeAsCopy(event))
        event->ignore();
}

void Screen::dropEvent(QDropEvent *event)
{
    if (!takeAsCopy(event))
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    // Acted on once the drop is over, so that the program the file came from is not kept waiting
    // by a message box or a read.
    QMetaObject::invokeMethod(
        this,
        [this, urls] {
            if (isReading())
                return;
            const bool local
                = std::all_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
            if (!local) {
                m_services.messages->MsgBox(this, QStringLiteral("Suelte archivos de este equipo."),
                    platform::vbExclamation, QStringLiteral("Arrastrar y soltar"));
                return;
            }
            // Several files or a folder are not this screen's work: they go to the many-files window.
            if (urls.size() != 1 || QFileInfo(urls.constFirst().toLocalFile()).isDir()) {
                QStringList paths;
                for (const QUrl &url : urls)
                    paths.append(QDir::toNativeSeparators(url.toLocalFile()));
                Q_EMIT manyDropped(paths);
                return;
            }
            chooseFile(QDir::toNativeSeparators(urls.constFirst().toLocalFile()));
        },
        Qt::QueuedConnection);
}

void Screen::runClick(
    const std::function<void()> &work, const std::function<void(const platform::VbError &)> &report)
{
    try {
        work();
    } catch (const platform::VbError &error) {
        report(error);
    } catch (const std::bad_alloc &) {
        report(platform::VbError(platform::OutOfMemory));
    }
}

void Screen::setUpReading(const QList<QWidget *> &locked, QWidget *barParent, const QRect &barPlace)
{
    for (QWidget *control : locked)
        m_locked.append(control);
    platform::installProgressBarAccessibility();
    m_progress = new QProgressBar(barParent);
    m_progress->setObjectName(QStringLiteral("readProgress"));
    m_progress->setGeometry(barPlace);
    m_progress->setRange(0, ProgressSteps);
    m_progress->setFormat(QStringLiteral("%p %"));
    m_progress->setAccessibleName(QStringLiteral("Avance de la lectura"));
    m_progress->setAccessibleDescription(QStringLiteral("Parte del archivo ya leída para calcular su Hash"));
    m_progress->hide();
}

void Screen::readDigest(const QString &path, AfterRead after)
{
    Q_ASSERT(m_progress);
    m_job->start(path);
    m_after = std::move(after);
    m_leaveWhenStopped = false;
    m_progress->setValue(0);
    m_readClock.start();
    m_progressTimer->start();
    lockControls(true);
    setCursor(Qt::BusyCursor);
}

void Screen::stopReading(bool thenLeave)
{
    m_leaveWhenStopped = m_leaveWhenStopped || thenLeave;
    m_job->cancel();
}

void Screen::showProgress()
{
    if (!isReading())
        return;
    if (const qint64 size = m_job->size(); size > 0)
        m_progress->setValue(
            int(qMin<double>(double(m_job->bytesRead()) / double(size), 1.0) * ProgressSteps));
    if (m_progress->isHidden() && m_readClock.elapsed() >= ProgressShownAfterMs) {
        m_progress->show();
        if (focusWidget() == this || !focusWidget())
            m_progress->setFocus();
    }
}

void Screen::lockControls(bool locked)
{
    if (locked) {
        m_focusBeforeRead = focusWidget();
        // Were the focus left on the button that is disabled, it would go on to "Salir", and a second
        // key press would stop the read. It waits on the window, and on the bar once that shows.
        setFocus();
    }
    for (const auto &control : std::as_const(m_locked)) {
        if (control)
            control->setEnabled(!locked);
    }
    if (!locked && m_focusBeforeRead && (focusWidget() == this || focusWidget() == m_progress)) {
        // Back where it was, unless the user moved it during the read.
        m_focusBeforeRead->setFocus();
    }
}

void Screen::readEnded(DigestJob::Outcome outcome)
{
    m_progressTimer->stop();
    unsetCursor();
    lockControls(false);
    const AfterRead after = std::exchange(m_after, {});
    switch (outcome) {
    case DigestJob::Outcome::Digest:
        m_progress->setValue(ProgressSteps);
        runClick([&] { after.done(m_job->digest()); }, after.failed);
        break;
    case DigestJob::Outcome::Failed:
        after.failed(platform::VbError(m_job->failure()));
        break;
    case DigestJob::Outcome::Cancelled:
        after.cancelled();
        break;
    }
    // Hiding the bar with the focus on it would hand the focus on to the next control.
    if (m_progress->hasFocus())
        setFocus();
    m_progress->hide();
    if (outcome == DigestJob::Outcome::Cancelled && m_leaveWhenStopped)
        VuelvoMenu();
}

void Screen::showPickDialog(platform::CommonDialog &dialog, const QString &title)
{
    dialog.DialogTitle = title;
    // Not the program's own folder: installed, that is where system programs live.
    dialog.InitDir = dialog.startFolder();
    dialog.Filter = QStringLiteral("Todos los tipos de arhivos");
    dialog.ShowOpen();
}

QString Screen::resolvePicked(const QString &shown)
{
    // The dialog hands back text; the file's own bytes are found again in its folder.
    if (shown.isEmpty())
        return shown;
    const QString path = platform::valueOrRaise(platform::resolveShownPath(shown));
    // A folder (from the command line or a drop) is refused when it is chosen, not at the first click.
    const auto target = platform::identityOf(path, platform::Links::Follow);
    if (target && target->kind != platform::FileKind::Missing
        && target->kind != platform::FileKind::Regular) {
        const platform::Failure refused = platform::notRegularFile();
        throw platform::VbError(refused.number, refused.description);
    }
    return path;
}

void Screen::refuseSymbolicLink(const QString &path)
{
    const auto self = platform::identityOf(path, platform::Links::DoNotFollow);
    if (self && self->kind == platform::FileKind::SymbolicLink)
        throw platform::VbError(platform::PathAccess,
            platform::errorDescription(platform::PathAccess) + QStringLiteral(": ")
                + texts::symbolicLinkNotRenamed());
}
