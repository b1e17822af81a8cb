#include "many/frmVariosArchivos.h"

#include "Texts.h"
#include "batch/DigestBatch.h"
#include "naming/TaggedName.h"
#include "platform/CommonDialog.h"
#include "platform/FileSystem.h"
#include "platform/KeyboardButtons.h"
#include "platform/MessageBox.h"
#include "platform/RawPath.h"
#include "platform/VbError.h"
#include "platform/WindowRole.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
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
    button->setAutoDefault(false);
    return button;
}

QString plural(qsizetype n, const QString &one, const QString &many)
{
    return (n == 1 ? one : many).arg(QLocale().toString(n));
}

// A pasted digest without the blanks a page or a mail puts around or inside it, in upper case.
QString pastedDigest(const QString &text)
{
    QString digest;
    for (const QChar c : text) {
        if (!c.isSpace())
            digest += c.toUpper();
    }
    return digest;
}

QString renameFailureText(const platform::Failure &failure, const QString &newPath)
{
    switch (failure.number) {
    case platform::FileExists:
        return QStringLiteral("no se renombró: ya existe «%1»; los dos archivos quedan como estaban")
            .arg(naming::fileNameOf(newPath));
    case platform::BadFileName:
        return QStringLiteral("no se renombró: el nombre nuevo es demasiado largo o no es válido");
    case platform::FileNotFound:
        return QStringLiteral("no se renombró: el archivo ya no está en su lugar");
    case platform::PermissionDenied:
        return QStringLiteral("no se renombró: Permiso denegado en la carpeta");
    default:
        return QStringLiteral("no se renombró: ") + failure.description;
    }
}

int readThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

frmVariosArchivos::frmVariosArchivos(const platform::Services &services, QWidget &menu, Request request)
    : QWidget(nullptr, Qt::Window)
    , m_services(services)
    , m_menu(menu)
    , m_request(std::move(request))
    , m_sharedFolder(m_request.purpose == Purpose::Comprobar ? QString() : sharedFolderOf(m_request.paths))
    , m_model(new ManyFilesModel(m_request.purpose == Purpose::Comprobar, this))
    , txtComparar(new QLineEdit(this))
    , grdArchivos(new QTableView(this))
    , prgAvance(new QProgressBar(this))
    , lblResumen(new QLabel(this))
    , cmdGenerar(makeButton(this, QStringLiteral("cmdGenerar"), QStringLiteral("Generar Hash "),
          QStringLiteral("Pone en el nombre de cada archivo sin HASH el de su contenido")))
    , cmdCorroborar(makeButton(this, QStringLiteral("cmdCorroborar"), QStringLiteral("Corroborar Hash "),
          QStringLiteral(
              "Cambia el HASH del nombre de los archivos cuyo HASH es distinto del de su contenido")))
    , cmdCopiar(makeButton(this, QStringLiteral("cmdCopiar"), QStringLiteral("Copiar lista"),
          QStringLiteral("Copia las filas como líneas de md5sum")))
    , cmdGuardar(makeButton(this, QStringLiteral("cmdGuardar"), QStringLiteral("Guardar lista…"),
          QStringLiteral("Guarda las filas en un archivo .md5 que md5sum -c comprueba")))
    , cmdSalir(makeButton(this, QStringLiteral("cmdSalir"), QStringLiteral("Salir"),
          QStringLiteral("Detiene las lecturas y vuelve al menú")))
    , m_poll(new QTimer(this))
    , m_renameTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmVariosArchivos"));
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
        QStringLiteral("Pegue un HASH MD5: se marcan los archivos cuyo contenido lo tiene"));
    txtComparar->setPlaceholderText(QStringLiteral("Pegue aquí el HASH MD5 que da la página o el correo"));
    txtComparar->setClearButtonEnabled(true);

    grdArchivos->setObjectName(QStringLiteral("grdArchivos"));
    grdArchivos->setAccessibleName(QStringLiteral("Archivos"));
    grdArchivos->setModel(m_model);
    grdArchivos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdArchivos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdArchivos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdArchivos->setTabKeyNavigation(false); // Tab goes on to the buttons
    grdArchivos->setWordWrap(false);
    grdArchivos->setAlternatingRowColors(true);
    grdArchivos->setTextElideMode(Qt::ElideMiddle);
    // Fixed row heights and column widths: a view that measured its rows would visit every one of them.
    grdArchivos->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdArchivos->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdArchivos->verticalHeader()->hide();
    QHeaderView *header = grdArchivos->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(ManyFilesModel::NameColumn, QHeaderView::Stretch);
    const int digestWidth = fontMetrics().horizontalAdvance(QString(32, u'D')) + 16;
    header->resizeSection(
        ManyFilesModel::SizeColumn, fontMetrics().horizontalAdvance(QStringLiteral("0000,0 MiB")) + 16);
    header->setSectionResizeMode(ManyFilesModel::StateColumn, QHeaderView::Stretch);
    header->resizeSection(ManyFilesModel::DigestColumn, digestWidth);
    auto *copyRows = new QAction(grdArchivos);
    copyRows->setShortcut(QKeySequence::Copy);
    copyRows->setShortcutContext(Qt::WidgetShortcut);
    grdArchivos->addAction(copyRows);
    connect(copyRows, &QAction::triggered, this, &frmVariosArchivos::copySelected);

    prgAvance->setObjectName(QStringLiteral("prgAvance"));
    prgAvance->setAccessibleName(QStringLiteral("Avance de la lectura"));
    prgAvance->setRange(0, ProgressSteps);
    prgAvance->setValue(0);
    prgAvance->setFocusPolicy(Qt::NoFocus);
    lblResumen->setObjectName(QStringLiteral("lblResumen"));
    lblResumen->setAccessibleName(QStringLiteral("Resumen"));
    lblResumen->setWordWrap(true);
    lblResumen->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    auto *compareRow = new QHBoxLayout;
    compareRow->addWidget(compareLabel);
    compareRow->addWidget(txtComparar, 1);
    layout->addLayout(compareRow);
    layout->addWidget(grdArchivos, 1);
    layout->addWidget(prgAvance);
    layout->addWidget(lblResumen);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdGenerar);
    buttons->addWidget(cmdCorroborar);
    buttons->addStretch(1);
    buttons->addWidget(cmdCopiar);
    buttons->addWidget(cmdGuardar);
    buttons->addStretch(1);
    buttons->addWidget(cmdSalir);
    layout->addLayout(buttons);

    setTabOrder(txtComparar, grdArchivos);
    setTabOrder(grdArchivos, cmdGenerar);
    setTabOrder(cmdGenerar, cmdCorroborar);
    setTabOrder(cmdCorroborar, cmdCopiar);
    setTabOrder(cmdCopiar, cmdGuardar);
    setTabOrder(cmdGuardar, cmdSalir);
    platform::enterClicksFocusedButton(*this);

    connect(cmdGenerar, &QPushButton::clicked, this, &frmVariosArchivos::generar);
    connect(cmdCorroborar, &QPushButton::clicked, this, &frmVariosArchivos::corroborar);
    connect(cmdCopiar, &QPushButton::clicked, this, &frmVariosArchivos::copyAll);
    connect(cmdGuardar, &QPushButton::clicked, this, &frmVariosArchivos::saveList);
    connect(cmdSalir, &QPushButton::clicked, this, &frmVariosArchivos::leave);
    connect(txtComparar, &QLineEdit::textChanged, this, &frmVariosArchivos::compare);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, &frmVariosArchivos::takeUpdates);
    m_renameTimer->setSingleShot(true);
    m_renameTimer->setInterval(0);
    connect(m_renameTimer, &QTimer::timeout, this, &frmVariosArchivos::renameSome);

    resize(900, 560);
    if (const QScreen *screen = m_menu.screen() ? m_menu.screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Reading changes nothing, so it starts at once; the renames wait for a press.
    m_run = std::make_unique<many::ReadRun>(
        m_request.purpose == Purpose::Comprobar ? many::ReadRun::Source::Lists : many::ReadRun::Source::Files,
        m_request.paths, m_sharedFolder, readThreads());
    m_clock.start();
    m_run->start();
    m_poll->start();
    updateButtons();
    showProgress();
    showSummary();
    m_menu.hide();
    if (m_request.purpose == Purpose::Generar)
        cmdGenerar->setFocus();
    else
        grdArchivos->setFocus();
}

frmVariosArchivos::~frmVariosArchivos() = default;

QString frmVariosArchivos::sharedFolderOf(const QStringList &paths)
{
    QString shared;
    bool first = true;
    for (const QString &path : paths) {
        // A folder given shares itself: its files are named from it.
        const auto id = platform::identityOf(path, platform::Links::Follow);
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
            const qsizetype cut = shared.lastIndexOf(u'/');
            shared = cut > 0 ? shared.left(cut)
                             : (cut == 0 && shared.size() > 1 ? QStringLiteral("/") : QString());
        }
    }
    return shared;
}

bool frmVariosArchivos::isBusy() const
{
    return !m_readsOver || m_renameNext < m_renameRows.size();
}

void frmVariosArchivos::takeUpdates()
{
    many::ReadRun::Update update = m_run->take();
    m_model->addFound(std::move(update.found));
    m_model->addRead(update.read);
    for (const many::ListProblem &problem : update.listProblems)
        m_listProblems.append(QStringLiteral("%1: %2").arg(
            QString::fromUtf8(platform::printableName(problem.list)), problem.text));
    if (update.ended) {
        m_readsOver = true;
        m_poll->stop();
        if (m_stopped)
            m_model->markUnread(QStringLiteral("lectura detenida"));
        updateButtons();
        // Opened to tag, the window waits on the button that does it.
        if (m_request.purpose == Purpose::Generar && cmdGenerar->isEnabled())
            cmdGenerar->setFocus();
    }
    showProgress();
    showSummary();
    if (update.ended && !isBusy())
        Q_EMIT settled();
}

void frmVariosArchivos::showProgress()
{
    const qsizetype files = m_model->size();
    const qsizetype done = m_model->readCount();
    const qint64 bytes = m_run->bytesRead();
    const qint64 total = m_run->bytesFound();
    const QLocale locale;
    QString text;
    if (!m_run->allFound()) {
        prgAvance->setRange(0, 0); // how much is left is not known yet
        text = QStringLiteral("%1 de %2 archivos hallados hasta ahora · %3 leídos")
                   .arg(locale.toString(done), locale.toString(files), locale.formattedDataSize(bytes));
    } else {
        prgAvance->setRange(0, ProgressSteps);
        const double part
            = total > 0 ? double(bytes) / double(total) : (files > 0 ? double(done) / double(files) : 1.0);
        prgAvance->setValue(m_readsOver ? ProgressSteps : int(std::clamp(part, 0.0, 1.0) * ProgressSteps));
        text = QStringLiteral("%1 de %2 archivos · %3 de %4")
                   .arg(locale.toString(done), locale.toString(files), locale.formattedDataSize(bytes),
                       locale.formattedDataSize(total));
        const qint64 elapsed = m_clock.elapsed();
        if (!m_readsOver && part > 0.02 && elapsed > 1000) {
            const qint64 left = qint64(double(elapsed) * (1.0 - part) / part / 1000.0);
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
    };
    for (const auto &[state, words] : said) {
        if (m_model->count(state) > 0)
            parts << plural(m_model->count(state), words.first, words.second);
    }
    if (const qsizetype hidden = m_run ? m_run->hiddenLeftOut() : 0; hidden > 0)
        parts << plural(hidden, QStringLiteral("%1 nombre oculto sin incluir"),
            QStringLiteral("%1 nombres ocultos sin incluir"));
    QString text = parts.join(QStringLiteral(" · "));
    if (!m_readsOver)
        text += m_stopped ? QStringLiteral(" · deteniendo la lectura…") : QStringLiteral(" · leyendo…");
    else if (m_stopped)
        text += QStringLiteral(" · lectura detenida");
    if (!txtComparar->text().trimmed().isEmpty()) {
        if (!naming::isDigestText(pastedDigest(txtComparar->text())))
            text += QStringLiteral("\nLo pegado no es un HASH MD5 (32 dígitos hexadecimales).");
        else if (m_matches == 0)
            text += QStringLiteral("\nNingún archivo tiene el HASH pegado.");
        else
            text += u'\n'
                + plural(m_matches, QStringLiteral("%1 archivo tiene el HASH pegado (marcado en la tabla)."),
                    QStringLiteral("%1 archivos tienen el HASH pegado (marcados en la tabla)."));
    }
    for (const QString &problem : std::as_const(m_listProblems))
        text += QStringLiteral("\nLista %1").arg(problem);
    lblResumen->setText(text);
}

void frmVariosArchivos::updateButtons()
{
    const bool idle = !isBusy();
    const bool renames = m_request.purpose != Purpose::Comprobar;
    cmdGenerar->setEnabled(idle && renames);
    cmdCorroborar->setEnabled(idle && renames);
    cmdCopiar->setEnabled(idle);
    cmdGuardar->setEnabled(idle);
}

void frmVariosArchivos::stopAll()
{
    m_stopped = m_stopped || !m_readsOver;
    m_run->stop();
    // Renames not yet made are dropped.
    m_renameRows.resize(std::min(m_renameRows.size(), m_renameNext));
    m_renameTimer->stop();
    showSummary();
}

void frmVariosArchivos::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    stopAll();
    m_poll->stop();
    hide();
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

void frmVariosArchivos::compare()
{
    const QString wanted = pastedDigest(txtComparar->text());
    m_matches = m_model->setCompared(naming::isDigestText(wanted) ? wanted : QString());
    showSummary();
}

QByteArray frmVariosArchivos::md5sumLines(const QList<qsizetype> &rows, const QString &folder) const
{
    QByteArray lines;
    for (const qsizetype row : rows) {
        const QByteArray line = m_model->md5sumLine(row, folder);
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
    QApplication::clipboard()->setText(QString::fromUtf8(md5sumLines(rows, m_sharedFolder)));
}

void frmVariosArchivos::copySelected()
{
    QList<qsizetype> rows;
    for (const QModelIndex &index : grdArchivos->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(QString::fromUtf8(md5sumLines(rows, m_sharedFolder)));
}

void frmVariosArchivos::saveList()
{
    platform::FileDialogRequest request;
    request.dialogTitle = QStringLiteral("Guardar lista");
    request.initDir = (m_sharedFolder.isEmpty() ? m_services.fileDialogs->startFolder() : m_sharedFolder)
        + QStringLiteral("/lista.md5");
    request.filter = QStringLiteral("Lista de HASH MD5 (*.md5)|*.md5|Todos los archivos (*.*)|*.*");
    request.filterIndex = 1;
    const QString path = m_services.fileDialogs->askSaveFile(this, request);
    if (path.isEmpty())
        return;
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < m_model->size(); ++i)
        rows.append(i);
    QString folder = naming::folderPartOf(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(md5sumLines(rows, folder)) < 0 || !file.commit()) {
        m_services.messages->MsgBox(this,
            QStringLiteral("No se pudo guardar la lista en «%1»: %2").arg(path, file.errorString()),
            platform::vbCritical, QStringLiteral("Guardar lista"));
    }
}

void frmVariosArchivos::generar()
{
    using State = ManyFilesModel::State;
    std::vector<qsizetype> rows;
    for (qsizetype i = 0; i < m_model->size(); ++i) {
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
    startRenames(RenameKind::Tag, std::move(rows));
}

void frmVariosArchivos::corroborar()
{
    using State = ManyFilesModel::State;
    std::vector<qsizetype> rows;
    for (qsizetype i = 0; i < m_model->size(); ++i) {
        if (m_model->row(i).state == State::TagDifferent)
            rows.push_back(i);
    }
    if (rows.empty()) {
        m_services.messages->MsgBox(this,
            QStringLiteral("Ningún archivo lleva un HASH distinto del de su contenido."),
            platform::vbInformation, QStringLiteral("Corroborar Hash"));
        return;
    }
    const QString question
        = plural(qsizetype(rows.size()),
              QStringLiteral("%1 archivo lleva en el nombre un HASH distinto del de su contenido."),
              QStringLiteral("%1 archivos llevan en el nombre un HASH distinto del de su contenido."))
        + platform::CrLf
        + (rows.size() == 1 ? QStringLiteral("¿Desea cambiarlo por el HASH de su contenido?")
                            : QStringLiteral("¿Desea cambiarlos por el HASH de su contenido?"));
    if (m_services.messages->MsgBox(this, question,
            platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2,
            QStringLiteral("Corroborar Hash"))
        != platform::vbYes)
        return;
    startRenames(RenameKind::Retag, std::move(rows));
}

void frmVariosArchivos::startRenames(RenameKind kind, std::vector<qsizetype> rows)
{
    m_renameKind = kind;
    m_renameRows = std::move(rows);
    m_renameNext = 0;
    m_stopped = false;
    // The pressed button is disabled while the renames run: the focus waits on the table rather than
    // falling on "Salir", where a second Enter would leave.
    m_focusBeforeRenames = focusWidget();
    grdArchivos->setFocus();
    updateButtons();
    renameSome();
}

void frmVariosArchivos::renameSome()
{
    // A slice at a time, so that the window keeps answering through thousands of renames.
    QElapsedTimer slice;
    slice.start();
    while (m_renameNext < m_renameRows.size() && slice.elapsed() < 20)
        renameOne(m_renameRows[m_renameNext++]);
    showSummary();
    if (m_renameNext < m_renameRows.size()) {
        m_renameTimer->start();
        return;
    }
    m_renameRows.clear();
    m_renameNext = 0;
    updateButtons();
    if (m_focusBeforeRenames && m_focusBeforeRenames->isEnabled())
        m_focusBeforeRenames->setFocus();
    Q_EMIT settled();
}

void frmVariosArchivos::renameOne(qsizetype i)
{
    using State = ManyFilesModel::State;
    const ManyFilesModel::Row &row = m_model->row(i);
    const QString path = row.file.path;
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
            m_model->setOutcome(i, kept, texts::noValidExtension());
            return;
        }
        newPath = naming::taggedPathAtGeneration(
            naming::folderPartOf(path), parts->stem, row.digest, parts->extension);
    } else {
        const auto tag = naming::readGeneratedTag(fileName);
        if (!tag)
            return;
        newPath = naming::retaggedPath(path, fileName, row.digest, tag->plainName, tag->extension);
    }
    // The same file reached by two names is renamed once.
    const std::pair key { row.identity.device, row.identity.inode };
    const auto at = std::lower_bound(m_renamedFiles.begin(), m_renamedFiles.end(), key);
    if (at != m_renamedFiles.end() && *at == key) {
        m_model->setOutcome(i, kept, QStringLiteral("es el mismo archivo que otra fila, ya renombrado"));
        return;
    }
    if (const auto failed = batch::renameIfUnchanged(path, row.identity, newPath, &row.file.below)) {
        m_model->setOutcome(i, State::Failed, renameFailureText(*failed, newPath));
        return;
    }
    m_renamedFiles.insert(at, key);
    m_model->setOutcome(
        i, State::TaggedNow, QStringLiteral("ahora «%1»").arg(naming::fileNameOf(newPath)), newPath);
}
