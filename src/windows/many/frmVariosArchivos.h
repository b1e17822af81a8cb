#pragma once

#include "many/ManyFilesModel.h"
#include "many/ReadRun.h"
#include "platform/Services.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

// The many-files window: several files, folders or md5sum lists at once. It reads every file when it
// opens, through the core's batch service on a thread of its own (ReadRun), and shows each file's
// verdict in a table; it renames only on a press of "Generar Hash " or "Corroborar Hash ", each file
// after checking that it is still the file that was read. Like a screen, it hides the menu while it is
// on view and shows it again when it is left.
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
    // Whether files are still being read, or renamed.
    [[nodiscard]] bool isBusy() const;
    // The folder the files share; names are shown from it.
    [[nodiscard]] const QString &sharedFolder() const { return m_sharedFolder; }

    // The folder the given paths share: a file's own folder, a folder itself.
    [[nodiscard]] static QString sharedFolderOf(const QStringList &paths);

    // The rows as md5sum lines, named from `folder`.
    [[nodiscard]] QByteArray md5sumLines(const QList<qsizetype> &rows, const QString &folder) const;

Q_SIGNALS:
    // Every file has been read (or the reads were stopped) and nothing is being renamed.
    void settled();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void takeUpdates();
    void showProgress();
    void showSummary();
    void updateButtons();
    void leave();
    void stopAll();

    void generar();
    void corroborar();
    void copyAll();
    void copySelected();
    void saveList();
    void compare();

    enum class RenameKind { Tag, Retag };
    void startRenames(RenameKind kind, std::vector<qsizetype> rows);
    void renameSome();
    void renameOne(qsizetype row);

    const platform::Services &m_services;
    QWidget &m_menu;
    Request m_request;
    QString m_sharedFolder;
    ManyFilesModel *const m_model;
    QLineEdit *const txtComparar;
    QTableView *const grdArchivos;
    QProgressBar *const prgAvance;
    QLabel *const lblResumen;
    QPushButton *const cmdGenerar;
    QPushButton *const cmdCorroborar;
    QPushButton *const cmdCopiar;
    QPushButton *const cmdGuardar;
    QPushButton *const cmdSalir;
    QTimer *const m_poll;
    QTimer *const m_renameTimer;
    std::unique_ptr<many::ReadRun> m_run;
    QElapsedTimer m_clock;
    bool m_readsOver = false;
    bool m_stopped = false;
    bool m_leaving = false;
    QStringList m_listProblems;
    qsizetype m_matches = 0;

    RenameKind m_renameKind = RenameKind::Tag;
    std::vector<qsizetype> m_renameRows;
    std::size_t m_renameNext = 0;
    std::vector<std::pair<quint64, quint64>> m_renamedFiles; // device and inode, sorted
    QPointer<QWidget> m_focusBeforeRenames;
};
