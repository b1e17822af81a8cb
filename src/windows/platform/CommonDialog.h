#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// Only an existing file may be picked.
inline constexpr int cdlOFNFileMustExist = 0x1000;
// The read-only check box is hidden.
inline constexpr int cdlOFNHideReadOnly = 0x4;

// What a window set on its open-file dialog before showing it.
struct FileDialogRequest
{
    QString dialogTitle;
    QString initDir;
    QString filter;
    int flags = 0;
    int filterIndex = 0;
};

// Asks the user for one file. Tests replace `askOpenFile` with a scripted answer.
class FileDialogService
{
public:
    // `startedIn` is the folder the program was started from and `installedIn` the program's own.
    FileDialogService(QString startedIn = currentFolder(), QString installedIn = programFolder());
    virtual ~FileDialogService() = default;
    // The full path with native separators, or the empty text when the user cancels.
    virtual QString askOpenFile(QWidget *parent, const FileDialogRequest &request);
    // A file to write, with `initDir` as the folder and name proposed; empty when cancelled.
    virtual QString askSaveFile(QWidget *parent, const FileDialogRequest &request);
    // Several existing files at once; empty when cancelled.
    virtual QStringList askOpenFiles(QWidget *parent, const FileDialogRequest &request);
    // An existing folder; empty when cancelled.
    virtual QString askFolder(QWidget *parent, const FileDialogRequest &request);

    // Where a dialog starts: the folder of the last file chosen in this run; before any, the folder
    // the program was started from, unless the program itself lives there (the installed program's
    // folder invites tagging a system program); else the home folder.
    [[nodiscard]] QString startFolder() const;
    // A file the user chose, in a dialog or otherwise.
    void chosen(const QString &path);

    [[nodiscard]] static QString currentFolder();
    [[nodiscard]] static QString programFolder();

private:
    QString m_startedIn;
    QString m_installedIn;
    QString m_lastFolder;
};

// The open-file dialog a window holds: set the members, call ShowOpen, read FileName.
class CommonDialog
{
public:
    CommonDialog(FileDialogService &service, QWidget *owner)
        : m_service(service)
        , m_owner(owner)
    { }

    QString DialogTitle;
    QString InitDir;
    QString Filter;
    int Flags = 0;
    int FilterIndex = 0;
    // After the dialog: the picked file's full path, or empty after a cancel.
    QString FileName;
    // True would make a cancel raise an error; this program never sets it.
    bool CancelError = false;

    // Modal; returns when the user has picked a file or cancelled. A cancel raises nothing. With no
    // InitDir it starts in startFolder().
    void ShowOpen();
    // Action 1 is the same as ShowOpen; other actions are not offered.
    void setAction(int action);

    // Where the dialog starts when InitDir is not set (FileDialogService::startFolder).
    [[nodiscard]] QString startFolder() const { return m_service.startFolder(); }

private:
    FileDialogService &m_service;
    QWidget *m_owner;
};

} // namespace platform
