/*
 * Builds and drives the many-files window: it starts a ReadRun on the given files or lists at
 * once, polls it every 50 ms into ManyFilesModel, and keeps the progress bar and the totals up to
 * date. Renames for "Generar", "Corroborar" and "Deshacer" run only after a Yes, in 20 ms slices
 * on a zero-delay timer, each checked against the file's state at its read and each recorded for a
 * single undo. A pasted digest, or a list saved in another algorithm, starts a DigestRun polled by
 * a second timer. isBusy joins reads, renames and digest runs: while any is under way, paths added
 * wait, renaming buttons stay off, and settled is emitted once all are over.
 */
#include "many/frmVariosArchivos.h"

#include "Texts.h"
#include "batch/DigestBatch.h"
#include "naming/TaggedName.h"
#include "platform/CommonDialog.h"
#include "platform/Desktop.h"
#include "platform/DropAction.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"
#include "platform/KeyboardButtons.h"
#include "platform/MessageBox.h"
#include "platform/ProgressAccessibility.h"
#include "platform/RawPath.h"
#include "platform/VbError.h"
#include "platform/WholeFile.h"
#include "platform/WindowRole.h"
#include "verdict/Verdict.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace {

constexpr int ProgressSteps = 1000;

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text, const QString &what)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text.trimmed());
    button->setAccessibleDescription(what);
    // Off, so that no button becomes the default one that an Enter elsewhere would press.
    button->setAutoDefault(false);
    return button;
}

QString plural(qsizetype n, const QString &one, const QString &many)
{
    // The count is formatted in the user's locale; 1 takes the singular text, and 0 and every
    // other count take the plural, as in "0 archivos".
    return (n == 1 ? one : many).arg(QLocale().toString(n));
}

// A pasted digest without the blanks a page or a mail puts around or inside it, in upper case.
QString pastedDigest(const QString &text)
{
    // Every kind of blank is dropped, wherever it is: " ab cd\n" becomes "ABCD".
    QString digest;
    for (const QChar c : text) {
        if (!c.isSpace())
            digest += c.toUpper();
    }
    return digest;
}

bool isHexText(const QString &text)
{
    // Empty text is not hexadecimal, so an empty paste names no algorithm.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

// Whether the row's file is as it was read: same file, size and content time. A rename moves the
// change time, not the content's.
bool unchangedSinceRead(const platform::FileIdentity &atRead, const QString &path)
{
    // Followed through links, as the reads follow them; a file that is gone counts as changed.
    const auto now = platform::identityOf(path, platform::Links::Follow);
    return now && now->sameFile(atRead) && now->size == atRead.size && now->modifiedNs == atRead.modifiedNs;
}

int readThreads()
{
    // hardware_concurrency gives 0 when it cannot tell, so at least one thread is used.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Renames a row's file, once sure that it is still the file read. Every rename the window makes goes
// through here or through undoRename.
platform::Status renameRow(const QString &path, const platform::FileIdentity &atRead, const QString &newPath,
    const platform::Below &below)
{
    // renameIfUnchanged compares the file with its identity at the read, so a file replaced or
    // written since is not renamed under its old digest.
    return batch::renameIfUnchanged(path, atRead, newPath, &below);
}

// Gives a renamed file its old name back, once sure that it is still the file the rename left.
platform::Status undoRename(const QString &path, const platform::FileIdentity &afterRename,
    const QString &oldPath, const platform::Below &below)
{
    // Checked against the identity taken just after the rename, since that rename moved the file's
    // change time.
    return batch::renameIfUnchanged(path, afterRename, oldPath, &below);
}

// Room for a digest of `digits` hexadecimal digits, measured on the digits themselves: the widest
// letter for each would leave the name too little room beside a SHA-256 digest.
int digestWidth(const QFontMetrics &metrics, qsizetype digits)
{
    const QString all = QStringLiteral("0123456789ABCDEF");
    // The 16 digits' width divided by 16, rounded up, times the digit count, plus 16 pixels. If
    // the 16 digits measure 120 pixels, 32 digits take (120 × 32 + 15) / 16 = 240, plus 16 gives
    // 256.
    return int((qint64(metrics.horizontalAdvance(all)) * digits + all.size() - 1) / all.size()) + 16;
}

// The local files a drop carries; empty when it carries anything else.
QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    // A drop with no data or no URLs gives no paths.
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // One URL that is not a local file rejects the whole drop, so a mixed drop adds nothing.
        if (!url.isLocalFile())
            return {};
        // The path's own bytes, percent-decoded: a name that is not UTF-8 stays as it is.
        paths.append(
            platform::decodePath(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    }
    return paths;
}

} // namespace

frmVariosArchivos::frmVariosArchivos(const platform::Services &services, QWidget &menu, Request request)
    : QWidget(nullptr, Qt::Window)
    , m_services(services)
    , m_menu(menu)
    , m_request(std::move(request))
    , m_sharedFolder(m_request.purpose == Purpose::Comprobar ? QString() : sharedFolderOf(m_request.paths))
    , m_model(new ManyFilesModel(m_request.purpose == Purpose::Comprobar, this))
    , m_view(new ManyFilesView(*m_model, this))
    , txtComparar(new QLineEdit(this))
    , chkProblemas(new QCheckBox(QStringLiteral("Solo &problemas"), this))
    , grdArchivos(new QTableView(this))
    , prgAvance(new QProgressBar(this))
    , lblResumen(new QLabel(this))
    , cmdAgregarArchivos(makeButton(this, QStringLiteral("cmdAgregarArchivos"),
          QStringLiteral("Agregar archivos…"), QStringLiteral("Agrega archivos a la tabla y los lee")))
    , cmdAgregarCarpeta(
          makeButton(this, QStringLiteral("cmdAgregarCarpeta"), QStringLiteral("Agregar carpeta…"),
              QStringLiteral("Agrega los archivos de una carpeta y de sus subcarpetas y los lee")))
    , cmdGenerar(makeButton(this, QStringLiteral("cmdGenerar"), QStringLiteral("Generar Hash "),
          QStringLiteral("Pone en el nombre de cada archivo sin HASH el de su contenido")))
    , cmdCorroborar(makeButton(this, QStringLiteral("cmdCorroborar"), QStringLiteral("Corroborar Hash "),
          QStringLiteral(
              "Cambia el HASH del nombre de los archivos cuyo HASH es distinto del de su contenido")))
    , cmdDeshacer(makeButton(this, QStringLiteral("cmdDeshacer"), QStringLiteral("Deshacer"),
          QStringLiteral("Devuelve su nombre anterior a los archivos renombrados por última vez")))
    , cmdCopiar(makeButton(this, QStringLiteral("cmdCopiar"), QStringLiteral("Copiar lista"),
          QStringLiteral("Copia las filas como líneas de md5sum")))
    , cmdGuardar(makeButton(this, QStringLiteral("cmdGuardar"), QStringLiteral("Guardar lista…"),
          QStringLiteral("Guarda las filas en una lista que md5sum -c, sha256sum -c… comprueban")))
    , cmdDetener(makeButton(this, QStringLiteral("cmdDetener"), QStringLiteral("Detener"),
          QStringLiteral("Detiene la lectura o los cambios de nombre en curso")))
    , cmdSalir(makeButton(this, QStringLiteral("cmdSalir"), QStringLiteral("Salir"),
          QStringLiteral("Detiene las lecturas y vuelve al menú")))
    , m_poll(new QTimer(this))
    , m_renameTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmVariosArchivos"));
    // The window deletes itself in leave, after hiding and showing the menu again, rather than on
    // its close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    platform::setWindowRole(*this, QAccessible::Window);
    setWindowTitle(m_request.purpose == Purpose::Comprobar
            ? QStringLiteral("Varios archivos - Comprobar lista")
            : QStringLiteral("Varios archivos"));
    setWindowIcon(QApplication::windowIcon());

    auto *compareLabel = new QLabel(QStringLiteral("Comparar con &HASH:"), this);
    compareLabel->setBuddy(txtComparar);
    txtComparar->setObjectName(QStringLiteral("txtComparar"));
    txtComparar->setAccessibleName(QStringLiteral("Comparar con HASH"));
    txtComparar->setAccessibleDescription(
        QStringLiteral("Pegue un HASH MD5, SHA-1, SHA-2 o BLAKE2b: se marcan los archivos cuyo contenido "
                       "lo tiene"));
    txtComparar->setPlaceholderText(
        QStringLiteral("Pegue aquí el HASH que da la página o el correo: MD5, SHA-256, SHA-512…"));
    txtComparar->setClearButtonEnabled(true);

    grdArchivos->setObjectName(QStringLiteral("grdArchivos"));
    grdArchivos->setAccessibleName(QStringLiteral("Archivos"));
    grdArchivos->setModel(m_view);
    grdArchivos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdArchivos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdArchivos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdArchivos->setTabKeyNavigation(false); // Tab goes on to the buttons
    grdArchivos->setWordWrap(false);
    grdArchivos->setAlternatingRowColors(true);
    grdArchivos->setTextElideMode(Qt::ElideMiddle);
    // Fixed row heights and column widths: a view that measured its rows would visit every one of them.
    grdArchivos->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line of the font plus 6 pixels per row, fixed for all of them.
    grdArchivos->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdArchivos->verticalHeader()->hide();
    QHeaderView *header = grdArchivos->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The name takes the width the others leave; the state and the digest show whole.
    header->setSectionResizeMode(ManyFilesModel::NameColumn, QHeaderView::Stretch);
    // Sized on a sample of the widest sizes the column is meant to show.
    header->resizeSection(
        ManyFilesModel::SizeColumn, fontMetrics().horizontalAdvance(QStringLiteral("0000,0 MiB")) + 16);
    // The state column starts as wide as the longest state name plus room for the icon; notes may
    // widen it later through fitStateColumn.
    int stateWidth = 0;
    for (int state = 0; state < int(ManyFilesModel::State::Count); ++state)
        stateWidth = std::max(stateWidth,
            fontMetrics().horizontalAdvance(ManyFilesModel::stateText(ManyFilesModel::State(state))));
    header->resizeSection(ManyFilesModel::StateColumn, stateWidth + iconRoom());
    // Starts at MD5's 32 digits; fitStateColumn widens it when longer digests come.
    header->resizeSection(ManyFilesModel::DigestColumn, digestWidth(fontMetrics(), 32));
    // A state with a reason widens its column as it comes, up to a share of the table.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to) { fitStateColumn(from.row(), to.row()); });
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicatorClearable(true);
    // No sort column: the proxy shows rows in the model's order, which is the order they were
    // found in.
    header->setSortIndicator(-1, Qt::AscendingOrder); // the order the files were found in
    grdArchivos->setSortingEnabled(true);
    grdArchivos->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdArchivos, &QWidget::customContextMenuRequested, this, &frmVariosArchivos::showContextMenu);
    // Each action acts only while the table has the focus, and the same actions make up the
    // context menu.
    const auto tableAction
        = [this](const QString &text, const QKeySequence &keys, void (frmVariosArchivos::*slot)()) {
              auto *action = new QAction(text, grdArchivos);
              action->setShortcut(keys);
              action->setShortcutContext(Qt::WidgetShortcut);
              grdArchivos->addAction(action);
              connect(action, &QAction::triggered, this, slot);
              return action;
          };
    tableAction(
        QStringLiteral("Copiar líneas de md5sum"), QKeySequence::Copy, &frmVariosArchivos::copySelected);
    tableAction(QStringLiteral("Copiar HASH"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        &frmVariosArchivos::copySelectedDigests);
    tableAction(QStringLiteral("Copiar nombre"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
        &frmVariosArchivos::copySelectedNames);
    tableAction(QStringLiteral("Abrir la carpeta que lo contiene"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), &frmVariosArchivos::openSelectedFolder);

    chkProblemas->setObjectName(QStringLiteral("chkProblemas"));
    chkProblemas->setAccessibleName(QStringLiteral("Solo problemas"));
    chkProblemas->setAccessibleDescription(
        QStringLiteral("Muestra solo los archivos con HASH distinto o con error"));
    // The filter follows the check box, and compareWith unchecks it when it would hide a match.
    connect(chkProblemas, &QCheckBox::toggled, m_view, &ManyFilesView::setProblemsOnly);

    platform::installProgressBarAccessibility();
    prgAvance->setObjectName(QStringLiteral("prgAvance"));
    prgAvance->setAccessibleName(QStringLiteral("Avance de la lectura"));
    prgAvance->setRange(0, ProgressSteps);
    prgAvance->setValue(0);
    prgAvance->setFocusPolicy(Qt::NoFocus);
    lblResumen->setObjectName(QStringLiteral("lblResumen"));
    lblResumen->setWordWrap(true);
    lblResumen->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    auto *compareRow = new QHBoxLayout;
    compareRow->addWidget(compareLabel);
    compareRow->addWidget(txtComparar, 1);
    compareRow->addWidget(chkProblemas);
    layout->addLayout(compareRow);
    layout->addWidget(grdArchivos, 1);
    layout->addWidget(prgAvance);
    layout->addWidget(lblResumen);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAgregarArchivos);
    buttons->addWidget(cmdAgregarCarpeta);
    buttons->addStretch(1);
    buttons->addWidget(cmdGenerar);
    buttons->addWidget(cmdCorroborar);
    buttons->addWidget(cmdDeshacer);
    buttons->addStretch(1);
    buttons->addWidget(cmdCopiar);
    buttons->addWidget(cmdGuardar);
    buttons->addStretch(1);
    buttons->addWidget(cmdDetener);
    buttons->addWidget(cmdSalir);
    layout->addLayout(buttons);

    const QList<QWidget *> order { txtComparar, chkProblemas, grdArchivos, cmdAgregarArchivos,
        cmdAgregarCarpeta, cmdGenerar, cmdCorroborar, cmdDeshacer, cmdCopiar, cmdGuardar, cmdDetener,
        cmdSalir };
    // Each widget is chained to the one before, in the order of the list above.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    platform::enterClicksFocusedButton(*this);
    // A window checking lists takes no drops: it reads only the lists it was given.
    setAcceptDrops(m_request.purpose != Purpose::Comprobar);

    connect(cmdAgregarArchivos, &QPushButton::clicked, this, &frmVariosArchivos::addFiles);
    connect(cmdAgregarCarpeta, &QPushButton::clicked, this, &frmVariosArchivos::addFolder);
    connect(cmdGenerar, &QPushButton::clicked, this, &frmVariosArchivos::generar);
    connect(cmdCorroborar, &QPushButton::clicked, this, &frmVariosArchivos::corroborar);
    connect(cmdDeshacer, &QPushButton::clicked, this, &frmVariosArchivos::deshacer);
    // The stop is followed by updateButtons so that "Detener" turns off and the renaming buttons
    // come back.
    connect(cmdDetener, &QPushButton::clicked, this, [this] {
        stopAll();
        updateButtons();
    });
    connect(cmdCopiar, &QPushButton::clicked, this, &frmVariosArchivos::copyAll);
    connect(cmdGuardar, &QPushButton::clicked, this, &frmVariosArchivos::saveList);
    connect(cmdSalir, &QPushButton::clicked, this, &frmVariosArchivos::leave);
    // Every change of the pasted text compares again at once, including a cleared field, which
    // takes the marks off.
    connect(txtComparar, &QLineEdit::textChanged, this, &frmVariosArchivos::compare);
    m_poll->setInterval(50);
    // takeUpdates runs only while a ReadRun is under way: startRun starts this timer and runEnded
    // stops it.
    connect(m_poll, &QTimer::timeout, this, &frmVariosArchivos::takeUpdates);
    m_digestPoll = new QTimer(this);
    m_digestPoll->setInterval(50);
    connect(m_digestPoll, &QTimer::timeout, this, &frmVariosArchivos::takeDigests);
    m_renameTimer->setSingleShot(true);
    // A zero-delay single shot lets the event loop handle input between two slices of renames.
    m_renameTimer->setInterval(0);
    connect(m_renameTimer, &QTimer::timeout, this, &frmVariosArchivos::renameSome);

    // Placed on the menu's screen, else the primary one, and fitted within it.
    if (const QScreen *screen = m_menu.screen() ? m_menu.screen() : QGuiApplication::primaryScreen())
        setGeometry(fittedGeometry(QSize(1100, 640), screen->availableGeometry()));
    else
        resize(1100, 640);

    // Reading changes nothing, so it starts at once; the renames wait for a press and a Yes.
    startRun(m_request.paths);
    // The menu stays hidden while this window is open; leave shows it again.
    m_menu.hide();
    // Never on a button that renames: one Enter would do it.
    grdArchivos->setFocus();
}

QRect frmVariosArchivos::fittedGeometry(QSize wanted, const QRect &available)
{
    // Room kept for the frame the window manager puts around it.
    constexpr int FrameRoom = 48;
    // Room never drops below one pixel, so a tiny screen still gives a valid size. On 1024×600
    // available, 1100×640 is bounded to 976×552 and centred.
    const QSize room(std::max(1, available.width() - FrameRoom), std::max(1, available.height() - FrameRoom));
    QRect geometry(QPoint(), wanted.boundedTo(room));
    geometry.moveCenter(available.center());
    return geometry;
}

int frmVariosArchivos::iconRoom() const
{
    // The style's small icon size plus 24 pixels for the icon's margins.
    return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, grdArchivos) + 24;
}

void frmVariosArchivos::fitStateColumn(int from, int to)
{
    QHeaderView *header = grdArchivos->horizontalHeader();
    // The cap is the larger of the column's current width and 30% of the table's width, so the
    // column never has to shrink to respect it.
    const int widest = std::max(
        header->sectionSize(ManyFilesModel::StateColumn), grdArchivos->viewport()->width() * 3 / 10);
    int wanted = header->sectionSize(ManyFilesModel::StateColumn);
    const int room = iconRoom();
    qsizetype digestChars = m_digestChars;
    // The changed range is clamped to the rows that exist.
    for (int i = std::max(0, from); i <= to && i < m_model->size(); ++i) {
        digestChars = std::max(digestChars, m_model->row(i).digest.size());
        // Only rows with a note can need more than a state's name; once the cap is reached, no
        // more text is measured, but digest lengths are still checked.
        if (m_model->row(i).note.isEmpty() || wanted >= widest)
            continue;
        // The shown text, through the model's data, which is what the state cell displays.
        const QString text = m_model->index(i, ManyFilesModel::StateColumn).data().toString();
        wanted = std::max(wanted, fontMetrics().horizontalAdvance(text) + room);
    }
    // Longer digests than MD5's widen their column to fit them whole.
    if (digestChars > m_digestChars) {
        // The widest digest seen so far is remembered, so the column only ever grows.
        m_digestChars = digestChars;
        header->resizeSection(ManyFilesModel::DigestColumn, digestWidth(fontMetrics(), m_digestChars));
    }
    wanted = std::min(wanted, widest);
    // Only widened, never narrowed: a width the user set or a note already shown is kept.
    if (wanted > header->sectionSize(ManyFilesModel::StateColumn))
        header->resizeSection(ManyFilesModel::StateColumn, wanted);
}

void frmVariosArchivos::startRun(const QStringList &paths)
{
    // ReadRun numbers rows from 0 in each run, so the rows already in the table give the offset
    // that takeUpdates adds to each read.
    m_rowBase = m_model->size();
    m_readsOver = false;
    m_stopped = false;
    // Assigning a new ReadRun ends the previous one, whose destructor stops and detaches its
    // thread.
    m_run = std::make_unique<many::ReadRun>(
        m_request.purpose == Purpose::Comprobar ? many::ReadRun::Source::Lists : many::ReadRun::Source::Files,
        paths, m_sharedFolder, readThreads(), m_services.readSwitches);
    // The clock measures this run alone, for the time-left estimate in showProgress.
    m_clock.start();
    m_run->start();
    m_poll->start();
    updateButtons();
    showProgress();
    showSummary();
}

bool frmVariosArchivos::addPaths(const QStringList &paths)
{
    // Returns false when nothing was added: in a window checking lists, with no paths, or while
    // leaving.
    if (m_request.purpose == Purpose::Comprobar || paths.isEmpty() || m_leaving)
        return false;
    // The shared folder is recomputed over every path given so far; when it moves, names already
    // shown are shown from the new folder.
    m_request.paths += paths;
    const QString shared = sharedFolderOf(m_request.paths);
    if (shared != m_sharedFolder) {
        m_sharedFolder = shared;
        m_model->showNamesFrom(shared);
    }
    // While anything runs, the paths wait and are read when the current work ends.
    if (isBusy())
        m_waitingPaths += paths;
    else
        startRun(paths);
    return true;
}

void frmVariosArchivos::addFiles()
{
    platform::FileDialogRequest request;
    request.dialogTitle = QStringLiteral("Agregar archivos");
    // The dialog opens in the folder the files share, else in the dialogs' own start folder.
    request.initDir = m_sharedFolder.isEmpty() ? m_services.fileDialogs->startFolder() : m_sharedFolder;
    addPaths(m_services.fileDialogs->askOpenFiles(this, request));
}

void frmVariosArchivos::addFolder()
{
    platform::FileDialogRequest request;
    request.dialogTitle = QStringLiteral("Agregar carpeta");
    request.initDir = m_sharedFolder.isEmpty() ? m_services.fileDialogs->startFolder() : m_sharedFolder;
    const QString folder = m_services.fileDialogs->askFolder(this, request);
    if (!folder.isEmpty())
        addPaths({ folder });
}

void frmVariosArchivos::dragEnterEvent(QDragEnterEvent *event)
{
    // Refused unless the drop carries local files only and the window reads files.
    if (m_request.purpose == Purpose::Comprobar || droppedPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Taken as a copy: the files stay where they are.
    event->setDropAction(Qt::CopyAction);
    // A copy, so the source never deletes what it dropped.
    event->accept();
}

void frmVariosArchivos::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (m_request.purpose == Purpose::Comprobar || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    addPaths(paths);
}

frmVariosArchivos::~frmVariosArchivos() = default;

QString frmVariosArchivos::sharedFolderOf(const QStringList &paths)
{
    QString shared;
    bool first = true;
    for (const QString &path : paths) {
        // A folder given shares itself: its files are named from it.
        const auto id = platform::identityOf(path, platform::Links::Follow);
        // A folder given shares itself; a file gives the folder it is in. A trailing slash is
        // dropped, except on the root.
        QString folder = id && id->kind == platform::FileKind::Folder ? path : naming::folderPartOf(path);
        if (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        if (first) {
            shared = folder;
            first = false;
            continue;
        }
        // Cut both to their longest common run of whole folders.
        while (!shared.isEmpty() && folder != shared && !folder.startsWith(shared + u'/')
            && !(shared == u"/" && folder.startsWith(u'/'))) {
            // Cut one folder off the end. With "/a/b" against "/a/c", "/a/b" becomes "/a", which
            // "/a/c" starts with plus "/". "/x" against "/y" becomes "/", which every absolute
            // path shares; paths with nothing in common give an empty string.
            const qsizetype cut = shared.lastIndexOf(u'/');
            shared = cut > 0 ? shared.left(cut)
                             : (cut == 0 && shared.size() > 1 ? QStringLiteral("/") : QString());
        }
    }
    return shared;
}

bool frmVariosArchivos::isBusy() const
{
    // Busy while the reads are not over, while renames are left to make, or while a digest run
    // exists.
    return !m_readsOver || m_renameNext < m_renameRows.size() || m_digestRun;
}

void frmVariosArchivos::takeUpdates()
{
    many::ReadRun::Update update = m_run->take();
    // Found rows are added before read ones, since the reads refer to rows of this batch or
    // earlier ones.
    m_model->addFound(std::move(update.found));
    for (many::ReadFile &read : update.read)
        read.row += m_rowBase;
    m_model->addRead(update.read);
    for (const many::ListProblem &problem : update.listProblems)
        m_listProblems.append(QStringLiteral("%1: %2").arg(
            QString::fromUtf8(platform::printableName(problem.list)), problem.text));
    if (update.ended) {
        // At the end runEnded shows everything, so progress and summary are not drawn twice.
        runEnded();
        return;
    }
    showProgress();
    showSummary();
}

void frmVariosArchivos::runEnded()
{
    m_readsOver = true;
    m_poll->stop();
    // After a stop, rows never read are marked as such and paths waiting are dropped with them.
    if (m_stopped) {
        m_model->markUnread();
        m_waitingPaths.clear();
    }
    if (!m_waitingPaths.isEmpty()) {
        // Queued paths start a new run at once, so the end is announced only when no more reads
        // wait.
        startRun(std::exchange(m_waitingPaths, {}));
        return;
    }
    updateButtons();
    showProgress();
    showSummary();
    announceSummary();
    // A comparison put off while the window was busy runs now, over every row read.
    if (std::exchange(m_comparePending, false))
        compare();
    if (!isBusy())
        Q_EMIT settled();
}

void frmVariosArchivos::announceSummary()
{
    // Screen readers read a name that changes; the totals are how a run's end is heard.
    QAccessibleEvent changed(lblResumen, QAccessible::NameChanged);
    // Raised after each end, when the totals are final.
    QAccessible::updateAccessibility(&changed);
}

void frmVariosArchivos::showProgress()
{
    // A digest run is measured by bytes when the files' sizes are known, else by files: 50 MiB of
    // 200 MiB shows as 250 steps.
    if (m_digestRun) {
        const QLocale locale;
        const qint64 bytes = m_digestRun->bytesRead();
        const qsizetype total = m_digestRun->jobs();
        const double part = m_digestBytes > 0 ? double(bytes) / double(m_digestBytes)
                                              : (total > 0 ? double(m_digestsDone) / double(total) : 1.0);
        prgAvance->setRange(0, ProgressSteps);
        prgAvance->setValue(int(std::clamp(part, 0.0, 1.0) * ProgressSteps));
        const QString text
            = QStringLiteral("Calculando el HASH %1: %2 de %3 · %4 de %5")
                  .arg(m_digestWhat, locale.toString(m_digestsDone),
                      plural(total, QStringLiteral("%1 archivo"), QStringLiteral("%1 archivos")),
                      dataSize(locale, bytes), dataSize(locale, m_digestBytes));
        prgAvance->setFormat(text);
        prgAvance->setTextVisible(true);
        prgAvance->setAccessibleDescription(text);
        return;
    }
    const qsizetype files = m_model->size();
    const qsizetype done = m_model->readCount();
    const qint64 bytes = m_run->bytesRead();
    const qint64 total = m_run->bytesFound();
    const QLocale locale;
    QString text;
    if (!m_run->allFound()) {
        // A range of 0 to 0 makes the bar move without a value, as the total is not known.
        prgAvance->setRange(0, 0); // how much is left is not known yet
        text = (files == 1 ? QStringLiteral("%1 de %2 archivo hallado hasta ahora · %3 leídos")
                           : QStringLiteral("%1 de %2 archivos hallados hasta ahora · %3 leídos"))
                   .arg(locale.toString(done), locale.toString(files), dataSize(locale, bytes));
    } else {
        prgAvance->setRange(0, ProgressSteps);
        // By bytes when any are known, else by files, else full. An end without a stop shows the
        // full bar whatever the fraction gives; a stop leaves it where the reads got to.
        const double part
            = total > 0 ? double(bytes) / double(total) : (files > 0 ? double(done) / double(files) : 1.0);
        // Stopped, the bar stays where the reads got to.
        prgAvance->setValue(
            m_readsOver && !m_stopped ? ProgressSteps : int(std::clamp(part, 0.0, 1.0) * ProgressSteps));
        // Rows marked unread are taken off the rows counted as read.
        text = (files == 1 ? QStringLiteral("%1%2 de %3 archivo leído · %4 de %5")
                           : QStringLiteral("%1%2 de %3 archivos leídos · %4 de %5"))
                   .arg(m_readsOver && m_stopped ? QStringLiteral("Lectura detenida: ") : QString(),
                       locale.toString(done - m_model->count(ManyFilesModel::State::Unread)),
                       locale.toString(files), dataSize(locale, bytes), dataSize(locale, total));
        const qint64 elapsed = m_clock.elapsed();
        // No estimate before 2% of the bytes and one second of time, and none once the reads are
        // over.
        if (!m_readsOver && part > 0.02 && elapsed > 1000) {
            // Time so far times what is left over what is done: 10 000 ms with a quarter read
            // gives 10 × 0.75 / 0.25 = 30 s, shown as "quedan unos 31 s".
            const qint64 left = qint64(double(elapsed) * (1.0 - part) / part / 1000.0);
            // From 60 s, whole minutes rounded up: 150 s gives 150 / 60 + 1 = 3 min.
            text += left >= 60 ? QStringLiteral(" · quedan unos %1 min").arg(left / 60 + 1)
                               : QStringLiteral(" · quedan unos %1 s").arg(left + 1);
        }
    }
    prgAvance->setFormat(text);
    prgAvance->setTextVisible(true);
    prgAvance->setAccessibleDescription(text);
}

void frmVariosArchivos::showSummary()
{
    using State = ManyFilesModel::State;
    QStringList parts;
    parts << plural(m_model->size(), QStringLiteral("%1 archivo"), QStringLiteral("%1 archivos"));
    // A window checking lists words its totals as checks, without "con HASH".
    const bool lists = m_request.purpose == Purpose::Comprobar;
    const std::pair<State, std::pair<QString, QString>> said[] = {
        { State::TagCorrect,
            lists ? std::pair { QStringLiteral("%1 correcto"), QStringLiteral("%1 correctos") }
                  : std::pair { QStringLiteral("%1 con HASH correcto"),
                      QStringLiteral("%1 con HASH correcto") } },
        { State::TagDifferent,
            lists ? std::pair { QStringLiteral("%1 distinto"), QStringLiteral("%1 distintos") }
                  : std::pair { QStringLiteral("%1 con HASH distinto"),
                      QStringLiteral("%1 con HASH distinto") } },
        { State::NotTagged, { QStringLiteral("%1 sin HASH"), QStringLiteral("%1 sin HASH") } },
        { State::TaggedNow, { QStringLiteral("%1 marcado ahora"), QStringLiteral("%1 marcados ahora") } },
        { State::Failed, { QStringLiteral("%1 con error"), QStringLiteral("%1 con error") } },
        { State::Unread, { QStringLiteral("%1 sin leer"), QStringLiteral("%1 sin leer") } },
    };
    // Only states with at least one row are named.
    for (const auto &[state, words] : said) {
        if (m_model->count(state) > 0)
            parts << plural(m_model->count(state), words.first, words.second);
    }
    // Before any run there is no ReadRun to ask, and the count is taken as 0.
    if (const qsizetype hidden = m_run ? m_run->hiddenLeftOut() : 0; hidden > 0)
        parts << plural(hidden, QStringLiteral("%1 nombre oculto sin incluir"),
            QStringLiteral("%1 nombres ocultos sin incluir"));
    QString text = parts.join(QStringLiteral(" · "));
    // What the reads are doing follows the totals: still reading, stopping, or stopped.
    if (!m_readsOver)
        text += m_stopped ? QStringLiteral(" · deteniendo la lectura…") : QStringLiteral(" · leyendo…");
    else if (m_stopped)
        text += QStringLiteral(" · lectura detenida");
    if (!txtComparar->text().trimmed().isEmpty()) {
        const auto algorithms = pastedAlgorithms();
        QStringList names;
        for (const digest::Algorithm *algorithm : algorithms)
            names.append(QString::fromLatin1(algorithm->shownName));
        // No algorithm has the pasted length: the known lengths are listed, each once, with its
        // algorithms.
        if (algorithms.empty()) {
            // The lengths the table knows, each with its algorithms: "128 (SHA-512, BLAKE2b)".
            QStringList lengths;
            int lastDigits = 0;
            for (const digest::Algorithm &algorithm : digest::algorithms()) {
                const QString name = QString::fromLatin1(algorithm.shownName);
                // Algorithms of the same length, met one after the other, share an entry: the name
                // goes in before the closing parenthesis, so "128 (SHA-512)" becomes "128
                // (SHA-512, BLAKE2b)".
                if (algorithm.hexDigits() == lastDigits)
                    lengths.last().insert(lengths.last().size() - 1, QStringLiteral(", ") + name);
                else
                    lengths.append(QStringLiteral("%1 (%2)").arg(algorithm.hexDigits()).arg(name));
                lastDigits = algorithm.hexDigits();
            }
            text += QStringLiteral("\nLo pegado no es un HASH: se esperan %1 dígitos hexadecimales.")
                        .arg(lengths.join(QStringLiteral(", ")));
        } else if (m_comparePending || (m_digestRun && m_digestPurpose == DigestPurpose::Compare)) {
            // The comparison waits for a digest run, under way or queued behind other work.
            text += QStringLiteral("\nSe calcula el HASH %1 de los archivos para compararlo…")
                        .arg(names.join(QStringLiteral(" y ")));
        } else if (m_matches == 0) {
            // MD5 is named by no algorithm; other lengths list what was compared.
            text += algorithms.front()->isMd5()
                ? QStringLiteral("\nNingún archivo tiene el HASH pegado.")
                : QStringLiteral("\nNingún archivo tiene el HASH pegado (%1).")
                      .arg(names.join(QStringLiteral(" ni ")));
        } else if (algorithms.front()->isMd5()) {
            text += u'\n'
                + plural(m_matches, QStringLiteral("%1 archivo tiene el HASH pegado (marcado en la tabla)."),
                    QStringLiteral("%1 archivos tienen el HASH pegado (marcados en la tabla)."));
        } else {
            // Which algorithm gave each match: 128 digits may be SHA-512's or BLAKE2b's.
            for (const digest::Algorithm *algorithm : algorithms) {
                // Matches are counted per algorithm. The second arg puts "%1" back in place of the
                // count, for plural to fill.
                qsizetype n = 0;
                for (qsizetype i = 0; i < m_model->size(); ++i)
                    n += m_model->comparedMatch(i) == algorithm ? 1 : 0;
                if (n > 0)
                    text += u'\n'
                        + plural(n,
                            QStringLiteral("Coincide el HASH %1 de %2 archivo (marcado en la tabla).")
                                .arg(QString::fromLatin1(algorithm->shownName), QStringLiteral("%1")),
                            QStringLiteral("Coincide el HASH %1 de %2 archivos (marcados en la tabla).")
                                .arg(QString::fromLatin1(algorithm->shownName), QStringLiteral("%1")));
            }
        }
    }
    // Each list that could not be used whole gets a line of its own.
    for (const QString &problem : std::as_const(m_listProblems))
        text += QStringLiteral("\nLista %1").arg(problem);
    lblResumen->setText(text);
    // Read as it is shown: a name alone would not tell what a check found.
    lblResumen->setAccessibleName(text);
}

void frmVariosArchivos::updateButtons()
{
    const bool idle = !isBusy();
    const bool renames = m_request.purpose != Purpose::Comprobar;
    // Adding stays on while busy, since addPaths queues what is added; a window checking lists has
    // none of the renaming or adding buttons on.
    cmdAgregarArchivos->setEnabled(renames);
    cmdAgregarCarpeta->setEnabled(renames);
    cmdGenerar->setEnabled(idle && renames);
    cmdCorroborar->setEnabled(idle && renames);
    // Undo needs a recorded run of renames not yet undone, and nothing under way.
    cmdDeshacer->setEnabled(idle && !m_undo.empty() && !m_undone);
    cmdCopiar->setEnabled(idle);
    cmdGuardar->setEnabled(idle);
    cmdDetener->setEnabled(!idle);
    // The focus does not stay on a button that turns off, where the next key would be lost.
    if (QWidget *focused = focusWidget(); focused && !focused->isEnabled())
        grdArchivos->setFocus();
}

void frmVariosArchivos::stopAll()
{
    // Marked as stopped only if reads were under way, so a stop during renames or a digest run
    // leaves the reads' totals as they were.
    m_stopped = m_stopped || !m_readsOver;
    m_waitingPaths.clear();
    m_run->stop();
    if (m_digestRun) {
        m_digestsStopped = true;
        m_digestRun->stop();
    }
    // Renames not yet made are dropped.
    m_renameRows.resize(std::min(m_renameRows.size(), m_renameNext));
    // With the list cut to the renames done and the timer stopped, renameSome is not called again
    // and isBusy no longer counts renames.
    m_renameTimer->stop();
    showSummary();
}

void frmVariosArchivos::leave()
{
    // A second call, from the close that hide or a key may bring, does nothing.
    if (m_leaving)
        return;
    m_leaving = true;
    stopAll();
    m_poll->stop();
    hide();
    // Deleted by the event loop, after this call and any event being handled have returned.
    deleteLater();
    m_menu.show();
}

void frmVariosArchivos::closeEvent(QCloseEvent *event)
{
    leave();
    event->accept();
}

void frmVariosArchivos::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A first Escape stops what is under way; with nothing under way it leaves.
        if (isBusy()) {
            // The stop is followed by updateButtons so the buttons show that nothing runs.
            stopAll();
            updateButtons();
        } else {
            leave();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::vector<const digest::Algorithm *> frmVariosArchivos::pastedAlgorithms() const
{
    const QString wanted = pastedDigest(txtComparar->text());
    std::vector<const digest::Algorithm *> found;
    // Text that is not all hexadecimal digits names no algorithm.
    if (!isHexText(wanted))
        return found;
    // Found by its length alone: 128 digits are SHA-512's and BLAKE2b's.
    for (const digest::Algorithm &algorithm : digest::algorithms()) {
        // By length alone, so 128 digits give both SHA-512 and BLAKE2b, and each is compared.
        if (algorithm.hexDigits() == wanted.size())
            found.push_back(&algorithm);
    }
    return found;
}

void frmVariosArchivos::compare()
{
    compareWith(true);
}

void frmVariosArchivos::compareWith(bool mayRead)
{
    const QString wanted = pastedDigest(txtComparar->text());
    const auto algorithms = pastedAlgorithms();
    // Cleared here, so a call made while still busy sets it again below.
    m_comparePending = false;
    if (mayRead && !algorithms.empty()) {
        // The rows read with another algorithm are read again for the pasted one, in the background.
        std::vector<many::DigestJob> jobs;
        // Rows without a digest of their own were never read or failed, and are not read for a
        // comparison.
        for (qsizetype i = 0; i < m_model->size(); ++i) {
            if (m_model->row(i).digest.isEmpty())
                continue;
            for (const digest::Algorithm *algorithm : algorithms) {
                // triedIn counts failed reads too, so a file that could not be read is not asked
                // for again.
                if (!m_model->triedIn(i, *algorithm))
                    jobs.push_back({ i, m_model->row(i).file.path, algorithm });
            }
        }
        if (!jobs.empty()) {
            // Old marks come off while the new digests are read; the end of the run calls
            // compareWith again.
            m_matches = m_model->setCompared({});
            // After the reads under way; what they read is compared then.
            if (isBusy())
                m_comparePending = true;
            else
                startDigestRun(DigestPurpose::Compare, std::move(jobs));
            // The summary says that digests are being computed.
            showSummary();
            return;
        }
    }
    // With no algorithm the digest is replaced by empty text, which marks nothing.
    m_matches = m_model->setCompared(algorithms.empty() ? QString() : wanted, algorithms);
    showSummary();
    if (m_matches == 0)
        return;
    // The matches are selected and the first one shown; a filter that hides one is turned off.
    QItemSelection matches;
    QModelIndex first;
    // First every match is made visible: the filter is turned off if it hides one. This comes
    // before selecting, because turning it off changes which view row each match maps to.
    for (qsizetype i = 0; i < m_model->size(); ++i) {
        if (!m_model->matchesCompared(i))
            continue;
        if (!m_view->mapFromSource(m_model->index(int(i), 0)).isValid())
            chkProblemas->setChecked(false);
    }
    for (qsizetype i = 0; i < m_model->size(); ++i) {
        if (!m_model->matchesCompared(i))
            continue;
        const QModelIndex shown = m_view->mapFromSource(m_model->index(int(i), 0));
        matches.select(shown, shown);
        // The match highest in the view is the one scrolled to, whatever the sort.
        if (!first.isValid() || shown.row() < first.row())
            first = shown;
    }
    grdArchivos->selectionModel()->select(
        matches, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without undoing the selection just made.
    grdArchivos->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    grdArchivos->scrollTo(first, QAbstractItemView::PositionAtCenter);
}

QList<qsizetype> frmVariosArchivos::selectedRows() const
{
    QList<qsizetype> rows;
    for (const QModelIndex &index : grdArchivos->selectionModel()->selectedRows())
        rows.append(m_view->mapToSource(index).row());
    // Sorted source rows, so copies follow the order the files were found in, not the view's sort.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void frmVariosArchivos::copySelectedDigests()
{
    QStringList digests;
    for (const qsizetype row : selectedRows()) {
        if (!m_model->row(row).digest.isEmpty())
            digests.append(m_model->row(row).digest);
    }
    // Each digest on a line of its own, the last line ended too; nothing is copied when no
    // selected row has a digest.
    if (!digests.isEmpty())
        QApplication::clipboard()->setText(digests.join(u'\n') + u'\n');
}

void frmVariosArchivos::copySelectedNames()
{
    QStringList names;
    for (const qsizetype row : selectedRows())
        names.append(m_model->row(row).file.shownName);
    if (!names.isEmpty())
        QApplication::clipboard()->setText(names.join(u'\n') + u'\n');
}

void frmVariosArchivos::openSelectedFolder()
{
    const QList<qsizetype> rows = selectedRows();
    const QModelIndex current = m_view->mapToSource(grdArchivos->currentIndex());
    // The current row if it is selected, else the first selected one in source order, else none.
    const qsizetype row = current.isValid() && rows.contains(current.row()) ? current.row()
        : rows.isEmpty()                                                    ? -1
                                                                            : rows.first();
    // Nothing happens without a selected row or without a desktop service.
    if (row < 0 || !m_services.desktop)
        return;
    QString folder = naming::folderPartOf(m_model->row(row).file.path);
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (!m_services.desktop->openFolder(folder))
        m_services.messages->MsgBox(this, QStringLiteral("No se pudo abrir la carpeta «%1».").arg(folder),
            platform::vbExclamation, QStringLiteral("Abrir carpeta"));
}

void frmVariosArchivos::showContextMenu(const QPoint &at)
{
    // No menu without a selection, as every action works on selected rows.
    if (selectedRows().isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(grdArchivos->actions());
    menu.exec(grdArchivos->viewport()->mapToGlobal(at));
}

QByteArray frmVariosArchivos::md5sumLines(const QList<qsizetype> &rows, const QString &folder) const
{
    QByteArray lines;
    for (const qsizetype row : rows) {
        const QByteArray line = m_model->md5sumLine(row, folder);
        // Rows without a digest give an empty line and are left out.
        if (!line.isEmpty())
            lines += line + '\n';
    }
    return lines;
}

void frmVariosArchivos::copyAll()
{
    QList<qsizetype> rows;
    rows.reserve(m_model->size());
    for (qsizetype i = 0; i < m_model->size(); ++i)
        rows.append(i);
    // Every row, named from the folder the files share.
    QApplication::clipboard()->setText(QString::fromUtf8(md5sumLines(rows, m_sharedFolder)));
}

void frmVariosArchivos::copySelected()
{
    const QList<qsizetype> rows = selectedRows();
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(QString::fromUtf8(md5sumLines(rows, m_sharedFolder)));
}

void frmVariosArchivos::saveList()
{
    platform::FileDialogRequest request;
    request.dialogTitle = QStringLiteral("Guardar lista");
    // A name is suggested in the folder the files share.
    request.initDir = (m_sharedFolder.isEmpty() ? m_services.fileDialogs->startFolder() : m_sharedFolder)
        + QStringLiteral("/lista.md5");
    // One file type per algorithm; the list is written in the one whose ending the name has.
    QStringList types;
    for (const digest::Algorithm &algorithm : digest::algorithms())
        types << QStringLiteral("Listas %1").arg(QString::fromLatin1(algorithm.shownName))
              << QStringLiteral("*") + QString::fromLatin1(algorithm.listEnding);
    types << QStringLiteral("Todos los archivos") << QStringLiteral("*");
    // Names and patterns alternate, joined by "|": one pair per algorithm, then every file; the
    // first type is chosen.
    request.filter = types.join(u'|');
    request.filterIndex = 1;
    const QString path = m_services.fileDialogs->askSaveFile(this, request);
    if (path.isEmpty())
        return;
    const digest::Algorithm *named = digest::algorithmOfListName(naming::fileNameOf(path));
    // The name's ending picks the algorithm; an ending no algorithm claims gives MD5.
    const digest::Algorithm &algorithm = named ? *named : digest::md5();
    // Files read with another algorithm, or changed since they were read, are read (again) first.
    std::vector<many::DigestJob> jobs;
    // Both are filled here and read when the list is written, after any digest run.
    m_changedSinceRead.clear();
    m_unreadForList.clear();
    for (qsizetype i = 0; i < m_model->size(); ++i) {
        const ManyFilesModel::Row &row = m_model->row(i);
        // Rows never read, or whose read failed, are not in the list.
        if (row.digest.isEmpty())
            continue;
        // A file changed since its read is read again, so the list holds the digest of what is
        // there now; so is any row without a digest in the chosen algorithm.
        const bool changed = !unchangedSinceRead(row.identity, row.file.path);
        if (changed)
            m_changedSinceRead.append(row.file.shownName);
        if (changed || m_model->digestIn(i, algorithm).isEmpty())
            jobs.push_back({ i, row.file.path, &algorithm });
    }
    // Kept for digestRunEnded, which writes the list once the reads are done.
    m_savePath = path;
    m_saveAlgorithm = &algorithm;
    if (jobs.empty())
        writeList(path, algorithm);
    else
        startDigestRun(DigestPurpose::Save, std::move(jobs));
}

void frmVariosArchivos::writeList(const QString &path, const digest::Algorithm &algorithm)
{
    // Paths in the list are written relative to the folder the list goes in.
    const QString folder = naming::folderPartOf(path);
    QByteArray lines;
    for (qsizetype i = 0; i < m_model->size(); ++i) {
        const QString digest = m_model->digestIn(i, algorithm);
        // A row without a digest in this algorithm, such as one whose read failed, is left out.
        if (!digest.isEmpty())
            lines += ManyFilesModel::plainLine(digest, m_model->row(i).file.path, folder) + '\n';
    }
    // Whole or not at all: a full disk must not leave the old list empty.
    if (const auto failed = platform::replaceWholeFile(path, lines)) {
        // The failure text is shown, and the old list is left as it was.
        m_services.messages->MsgBox(this,
            QStringLiteral("No se pudo guardar la lista: %1. La lista anterior queda como estaba.")
                .arg(verdict::failureText(*failed)),
            platform::vbCritical, QStringLiteral("Guardar lista"));
        return;
    }
    // The reread files are named after the list is written, since only then does their new digest
    // stand in it.
    if (!m_changedSinceRead.isEmpty())
        m_services.messages->MsgBoxWithList(this,
            plural(m_changedSinceRead.size(),
                QStringLiteral("%1 archivo cambió desde que se leyó: se leyó de nuevo y la lista tiene el "
                               "HASH de su contenido de ahora."),
                QStringLiteral("%1 archivos cambiaron desde que se leyeron: se leyeron de nuevo y la lista "
                               "tiene el HASH de su contenido de ahora.")),
            platform::vbInformation, QStringLiteral("Guardar lista"), m_changedSinceRead);
    if (!m_unreadForList.isEmpty())
        m_services.messages->MsgBoxWithList(this,
            plural(m_unreadForList.size(),
                QStringLiteral("%1 archivo no se pudo leer de nuevo y no está en la lista."),
                QStringLiteral("%1 archivos no se pudieron leer de nuevo y no están en la lista.")),
            platform::vbExclamation, QStringLiteral("Guardar lista"), m_unreadForList);
}

void frmVariosArchivos::startDigestRun(DigestPurpose purpose, std::vector<many::DigestJob> jobs)
{
    m_digestPurpose = purpose;
    m_digestsDone = 0;
    m_digestsStopped = false;
    m_digestBytes = 0;
    QStringList names;
    for (const many::DigestJob &job : jobs) {
        // The byte total comes from the sizes found; an unknown size of -1 counts as 0.
        m_digestBytes += std::max<qint64>(0, m_model->row(job.row).file.size);
        const QString name = QString::fromLatin1(job.algorithm->shownName);
        // Each algorithm is named once: jobs for SHA-512 and BLAKE2b give "SHA-512 y BLAKE2b".
        if (!names.contains(name))
            names.append(name);
    }
    m_digestWhat = names.join(QStringLiteral(" y "));
    m_digestRun = std::make_unique<many::DigestRun>(std::move(jobs), readThreads(), m_services.readSwitches);
    m_digestRun->start();
    // takeDigests runs while the digest run is under way; digestRunEnded stops this timer.
    m_digestPoll->start();
    updateButtons();
    showProgress();
    showSummary();
}

void frmVariosArchivos::takeDigests()
{
    many::DigestRun::Update update = m_digestRun->take();
    for (const many::DigestDone &done : update.done) {
        // Failed jobs count as done too, so the bar ends full.
        ++m_digestsDone;
        if (done.failure) {
            // A failed read is remembered, so that a comparison does not ask for it again and again.
            if (!m_digestsStopped) {
                // An empty digest records the failure; reads cut short by a stop are not recorded,
                // so that a later comparison or save may ask for them again.
                m_model->setOtherDigest(done.row, *done.algorithm, {});
                if (m_digestPurpose == DigestPurpose::Save)
                    m_unreadForList.append(m_model->row(done.row).file.shownName);
            }
            continue;
        }
        // The new digest is stored for its algorithm, in place of any earlier one.
        m_model->setOtherDigest(done.row, *done.algorithm, done.digest);
    }
    if (update.ended)
        digestRunEnded();
    else
        showProgress();
}

void frmVariosArchivos::digestRunEnded()
{
    m_digestPoll->stop();
    const DigestPurpose purpose = m_digestPurpose;
    // Both are taken before the reset, which ends the run and takes it out of isBusy.
    const bool stopped = m_digestsStopped;
    m_digestRun.reset();
    // Files added meanwhile are read now, unless the stop dropped them.
    if (!m_waitingPaths.isEmpty() && !stopped)
        startRun(std::exchange(m_waitingPaths, {}));
    // Buttons and progress are brought back to the reads' state before any message or comparison.
    updateButtons();
    showProgress();
    if (purpose == DigestPurpose::Save) {
        // A stopped save writes nothing, so no list holds part of the rows.
        if (stopped)
            m_services.messages->MsgBox(this, QStringLiteral("No se guardó la lista: la lectura se detuvo."),
                platform::vbInformation, QStringLiteral("Guardar lista"));
        else
            writeList(m_savePath, *m_saveAlgorithm);
    }
    // What was read is compared; a stop reads nothing more.
    if (purpose == DigestPurpose::Compare || m_comparePending)
        compareWith(!stopped);
    // Shown and announced last, after any list written or comparison made.
    showSummary();
    announceSummary();
    if (!isBusy())
        Q_EMIT settled();
}

void frmVariosArchivos::generar()
{
    using State = ManyFilesModel::State;
    std::vector<qsizetype> rows;
    for (qsizetype i = 0; i < m_model->size(); ++i) {
        // Only rows read without a digest in their name take one; rows already tagged keep their
        // names.
        if (m_model->row(i).state == State::NotTagged)
            rows.push_back(i);
    }
    if (rows.empty()) {
        m_services.messages->MsgBox(this,
            QStringLiteral(
                "Ningún archivo de la lista espera su HASH: los que lo llevan se dejan como están."),
            platform::vbInformation, QStringLiteral("Generar Hash"));
        return;
    }
    // The question counts only what will be renamed: links and names without an extension are not.
    std::vector<qsizetype> renamable;
    for (const qsizetype i : rows) {
        const ManyFilesModel::Row &row = m_model->row(i);
        // Links and names without an extension are not renamed, so the question lists only the
        // others.
        if (!row.file.isLink && naming::splitName(naming::fileNameOf(row.file.path)))
            renamable.push_back(i);
    }
    // With nothing renamable there is no question: every row still goes through renameOne, which
    // only notes why it was left as it was.
    if (renamable.empty() || askBeforeRenames(RenameKind::Tag, renamable))
        startRenames(RenameKind::Tag, std::move(rows));
}

void frmVariosArchivos::corroborar()
{
    using State = ManyFilesModel::State;
    std::vector<qsizetype> rows;
    for (qsizetype i = 0; i < m_model->size(); ++i) {
        // Only rows whose name carries a digest other than their content's are renamed.
        if (m_model->row(i).state == State::TagDifferent)
            rows.push_back(i);
    }
    if (rows.empty()) {
        m_services.messages->MsgBox(this,
            QStringLiteral("Ningún archivo lleva un HASH distinto del de su contenido."),
            platform::vbInformation, QStringLiteral("Corroborar Hash"));
        return;
    }
    std::vector<qsizetype> renamable;
    // Links are left out of the question; renameOne only notes them.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(renamable),
        [this](qsizetype i) { return !m_model->row(i).file.isLink; });
    if (renamable.empty() || askBeforeRenames(RenameKind::Retag, renamable))
        startRenames(RenameKind::Retag, std::move(rows));
}

void frmVariosArchivos::deshacer()
{
    if (m_undo.empty() || m_undone || isBusy())
        return;
    // Undo works on records, not rows: each index points into m_undo.
    std::vector<qsizetype> records(m_undo.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = qsizetype(i);
    if (askBeforeRenames(RenameKind::Undo, records))
        startRenames(RenameKind::Undo, std::move(records));
}

// The default button is No, so an Enter in the box renames nothing.
bool frmVariosArchivos::askBeforeRenames(RenameKind kind, const std::vector<qsizetype> &rows)
{
    QString title;
    QString text;
    QStringList names;
    names.reserve(qsizetype(rows.size()));
    const qsizetype n = qsizetype(rows.size());
    switch (kind) {
    case RenameKind::Tag:
        title = QStringLiteral("Generar Hash");
        text = plural(n, QStringLiteral("Se agregará el HASH al nombre de %1 archivo."),
            QStringLiteral("Se agregará el HASH al nombre de %1 archivos."));
        break;
    case RenameKind::Retag:
        title = QStringLiteral("Corroborar Hash");
        text = plural(n, QStringLiteral("Se cambiará el HASH en el nombre de %1 archivo."),
            QStringLiteral("Se cambiará el HASH en el nombre de %1 archivos."));
        break;
    case RenameKind::Undo:
        title = QStringLiteral("Deshacer");
        text = plural(n, QStringLiteral("Se devolverá su nombre anterior a %1 archivo."),
            QStringLiteral("Se devolverá su nombre anterior a %1 archivos."));
        break;
    }
    for (const qsizetype i : rows) {
        // For an undo, the name comes from the row the record points to.
        names.append(kind == RenameKind::Undo ? m_model->row(m_undo[std::size_t(i)].row).file.shownName
                                              : m_model->row(i).file.shownName);
    }
    return m_services.messages->MsgBoxWithList(this, text,
               platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2, title, names)
        == platform::vbYes;
}

void frmVariosArchivos::startRenames(RenameKind kind, std::vector<qsizetype> rows)
{
    m_renameKind = kind;
    m_renameRows = std::move(rows);
    m_renameNext = 0;
    m_stopped = false;
    // A new run of renames is the one "Deshacer" undoes; undoing is done once.
    if (kind == RenameKind::Undo) {
        // An undo is made once; each new run of Tag or Retag renames replaces the records it would
        // undo.
        m_undone = true;
    } else {
        m_undo.clear();
        m_undone = false;
    }
    // The pressed button is disabled while the renames run: the focus waits on the table rather than
    // falling on "Salir", where a second Enter would leave.
    m_focusBeforeRenames = focusWidget();
    // The focus goes to the table now and is given back to the pressed button at the end, if that
    // is on again.
    grdArchivos->setFocus();
    updateButtons();
    // The first slice runs at once; the timer brings the rest.
    renameSome();
}

void frmVariosArchivos::renameSome()
{
    // A slice at a time, so that the window keeps answering through thousands of renames.
    QElapsedTimer slice;
    // Each slice stops after 20 ms, then the timer gives the event loop its turn.
    slice.start();
    while (m_renameNext < m_renameRows.size() && slice.elapsed() < 20) {
        const qsizetype next = m_renameRows[m_renameNext++];
        if (m_renameKind == RenameKind::Undo)
            undoOne(std::size_t(next));
        else
            renameOne(next);
    }
    showSummary();
    // More renames wait: the next slice is queued.
    if (m_renameNext < m_renameRows.size()) {
        m_renameTimer->start();
        return;
    }
    // Clearing the list ends the renames for isBusy.
    m_renameRows.clear();
    m_renameNext = 0;
    updateButtons();
    if (m_focusBeforeRenames && m_focusBeforeRenames->isEnabled())
        m_focusBeforeRenames->setFocus();
    announceSummary();
    // A comparison put off during the renames runs over the names now in place.
    if (std::exchange(m_comparePending, false))
        compare();
    if (!isBusy())
        Q_EMIT settled();
}

void frmVariosArchivos::renameOne(qsizetype i)
{
    using State = ManyFilesModel::State;
    const ManyFilesModel::Row &row = m_model->row(i);
    // path is copied, as setOutcome may change the row that row refers to.
    const QString path = row.file.path;
    // Rows that are not renamed keep their state and only get a note.
    const State kept = row.state;
    if (row.file.isLink) {
        m_model->setOutcome(i, kept, texts::symbolicLinkNotRenamed());
        return;
    }
    const QString fileName = naming::fileNameOf(path);
    QString newPath;
    if (m_renameKind == RenameKind::Tag) {
        const auto parts = naming::splitName(fileName);
        if (!parts) {
            // A name without an extension cannot take a digest, and the row says so.
            m_model->setOutcome(i, kept, texts::noValidExtension());
            return;
        }
        newPath = naming::taggedPathAtGeneration(
            naming::folderPartOf(path), parts->stem, row.digest, parts->extension);
    } else {
        const auto tag = naming::readGeneratedTag(fileName);
        // A name with no tag that can be read is left as it is, with no note.
        if (!tag)
            return;
        newPath = naming::retaggedPath(path, fileName, row.digest, tag->plainName, tag->extension);
    }
    // The same file reached by two names is renamed once.
    if (const auto earlier = m_renamedFiles.earlier(row.identity)) {
        // The same file reached by two names is renamed once; the other row names the earlier one.
        m_model->setOutcome(i, kept, verdict::sameFileNote(*earlier));
        return;
    }
    // Copied before the rename, since setOutcome changes the row; the copy is what an undo puts
    // back.
    const ManyFilesModel::Row before = row;
    if (const auto failed = renameRow(path, row.identity, newPath, row.file.below)) {
        // The row turns Failed, with why and the name that was wanted.
        m_model->setOutcome(i, State::Failed, verdict::renameFailureText(*failed, newPath));
        return;
    }
    // The file as the rename left it: undoing asks for this very state.
    const auto after = platform::identityOf(newPath, platform::Links::DoNotFollow);
    // Links are not followed, so the record holds the renamed entry itself; without it in place,
    // no undo is recorded.
    if (after && after->kind != platform::FileKind::Missing)
        m_undo.push_back({ i, before, newPath, after.value() });
    // The row takes its new path and the state of a file just tagged.
    m_model->setOutcome(i, State::TaggedNow, QString(), newPath);
    // The identity from the read, with the name the file has now, for a later row that reaches the
    // same file.
    m_renamedFiles.note(before.identity, m_model->row(i).file.shownName);
}

void frmVariosArchivos::undoOne(std::size_t record)
{
    // The record holds the row, the row as it was, the new path and the identity after the rename.
    const Renamed &renamed = m_undo[record];
    if (const auto failed
        = undoRename(renamed.newPath, renamed.after, renamed.before.file.path, renamed.before.file.below)) {
        // A failed undo leaves the file as renamed, and the row says so in place of its state.
        m_model->setSaid(renamed.row, ManyFilesModel::State::Failed,
            verdict::undoFailureText(*failed, renamed.before.file.path));
        return;
    }
    // Forgotten, so the file can be renamed again by a later run.
    m_renamedFiles.forget(renamed.before.identity);
    // The row reads as before the rename; the file's times moved with the renames, so it is read as
    // it is now.
    ManyFilesModel::Row restored = renamed.before;
    // The identity is taken from the file now only if it is the one the rename left, so a later
    // rename compares against times the renames moved.
    if (const auto now = platform::identityOf(restored.file.path, platform::Links::DoNotFollow);
        now && now->sameFile(renamed.after))
        restored.identity = now.value();
    // The row reads as before the rename, with the new identity when it was taken.
    m_model->restore(renamed.row, restored);
}
