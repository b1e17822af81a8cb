#pragma once

#include "many/DigestRun.h"
#include "many/ManyFilesModel.h"
#include "many/ReadRun.h"
#include "platform/Services.h"
#include "verdict/Verdict.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

// The many-files window: several files, folders or md5sum lists at once. It reads every file when it
// opens, or when more are added, through the core's batch service on a thread of its own (ReadRun),
// and shows each file's verdict in a table that sorts and filters; it renames only on a press of
// "Generar Hash " or "Corroborar Hash " and a Yes, each file after checking that it is still the file
// that was read, and "Deshacer" gives the last run's files their names back. Like a screen, it hides
// the menu while it is on view and shows it again when it is left.
class frmVariosArchivos : public QWidget
{
    Q_OBJECT

public:
    enum class Purpose { Generar, Corroborar, Consultar, Comprobar };
    struct Request
    {
        Purpose purpose = Purpose::Consultar;
        QStringList paths; // byte-exact: files and folders, or lists for Comprobar
    };

    frmVariosArchivos(const platform::Services &services, QWidget &menu, Request request);
    ~frmVariosArchivos() override;

    [[nodiscard]] ManyFilesModel &model() { return *m_model; }
    // The rows as the table shows them, sorted and filtered.
    [[nodiscard]] ManyFilesView &view() { return *m_view; }
    // Whether files are still being read, or renamed.
    [[nodiscard]] bool isBusy() const;
    // The folder the files share; names are shown from it.
    [[nodiscard]] const QString &sharedFolder() const { return m_sharedFolder; }

    // The folder the given paths share: a file's own folder, a folder itself.
    [[nodiscard]] static QString sharedFolderOf(const QStringList &paths);

    // The rows as md5sum lines, named from `folder`.
    [[nodiscard]] QByteArray md5sumLines(const QList<qsizetype> &rows, const QString &folder) const;

    // More files and folders to read; they wait for the reads under way. Lists being checked take none.
    bool addPaths(const QStringList &paths);

    // The size and place a window that would like `wanted` takes on a screen whose free area is
    // `available`: all of it on view, centred.
    [[nodiscard]] static QRect fittedGeometry(QSize wanted, const QRect &available);

Q_SIGNALS:
    // Every file has been read (or the reads were stopped) and nothing is being renamed.
    void settled();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void startRun(const QStringList &paths);
    void fitStateColumn(int from, int to);
    [[nodiscard]] int iconRoom() const;
    void takeUpdates();
    void runEnded();
    void announceSummary();
    void showProgress();
    void showSummary();
    void updateButtons();
    void leave();
    void stopAll();

    void generar();
    void corroborar();
    void deshacer();
    void addFiles();
    void addFolder();
    void copyAll();
    void copySelected();
    void copySelectedDigests();
    void copySelectedNames();
    void openSelectedFolder();
    void saveList();
    void compare();
    // `mayRead`: digests not read yet are read first.
    void compareWith(bool mayRead);
    // Digests of other algorithms read in the background, for a comparison or a saved list.
    enum class DigestPurpose { Compare, Save };
    void startDigestRun(DigestPurpose purpose, std::vector<many::DigestJob> jobs);
    void takeDigests();
    void digestRunEnded();
    void writeList(const QString &path, const digest::Algorithm &algorithm);
    [[nodiscard]] std::vector<const digest::Algorithm *> pastedAlgorithms() const;
    void showContextMenu(const QPoint &at);
    [[nodiscard]] QList<qsizetype> selectedRows() const;

    enum class RenameKind { Tag, Retag, Undo };
    bool askBeforeRenames(RenameKind kind, const std::vector<qsizetype> &rows);
    void startRenames(RenameKind kind, std::vector<qsizetype> rows);
    void renameSome();
    void renameOne(qsizetype row);
    void undoOne(std::size_t record);

    const platform::Services &m_services;
    QWidget &m_menu;
    Request m_request;
    QString m_sharedFolder;
    ManyFilesModel *const m_model;
    ManyFilesView *const m_view;
    QLineEdit *const txtComparar;
    QCheckBox *const chkProblemas;
    QTableView *const grdArchivos;
    QProgressBar *const prgAvance;
    QLabel *const lblResumen;
    QPushButton *const cmdAgregarArchivos;
    QPushButton *const cmdAgregarCarpeta;
    QPushButton *const cmdGenerar;
    QPushButton *const cmdCorroborar;
    QPushButton *const cmdDeshacer;
    QPushButton *const cmdCopiar;
    QPushButton *const cmdGuardar;
    QPushButton *const cmdDetener;
    QPushButton *const cmdSalir;
    QTimer *const m_poll;
    QTimer *const m_renameTimer;
    std::unique_ptr<many::ReadRun> m_run;
    qsizetype m_rowBase = 0; // the model's row of the run's first file
    QStringList m_waitingPaths; // added while a run was under way
    QElapsedTimer m_clock;
    bool m_readsOver = false;
    bool m_stopped = false;
    bool m_leaving = false;
    QStringList m_listProblems;
    qsizetype m_matches = 0;
    std::unique_ptr<many::DigestRun> m_digestRun;
    QTimer *m_digestPoll = nullptr;
    DigestPurpose m_digestPurpose = DigestPurpose::Compare;
    qsizetype m_digestsDone = 0;
    qint64 m_digestBytes = 0; // to read in the run
    QString m_digestWhat; // the algorithms being read, as shown
    QString m_savePath;
    const digest::Algorithm *m_saveAlgorithm = nullptr;
    QStringList m_changedSinceRead; // names of files read again for a list: they changed
    QStringList m_unreadForList;
    bool m_digestsStopped = false;
    bool m_comparePending = false; // a comparison waits for the reads under way
    qsizetype m_digestChars = 32; // the digest column fits this many digits

    RenameKind m_renameKind = RenameKind::Tag;
    std::vector<qsizetype> m_renameRows;
    std::size_t m_renameNext = 0;
    verdict::SameFile m_renamedFiles; // by the name each was given
    // What the last run of renames did, to be undone.
    struct Renamed
    {
        qsizetype row = 0;
        ManyFilesModel::Row before;
        QString newPath;
        platform::FileIdentity after; // the file as the rename left it
    };
    std::vector<Renamed> m_undo;
    bool m_undone = false;
    QPointer<QWidget> m_focusBeforeRenames;
};
