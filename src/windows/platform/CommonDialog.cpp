/*
 * Wraps Qt's file dialogs for opening one file, several files or a folder, and for saving a list.
 * Each returns paths with native separators, or an empty result when cancelled. The service
 * remembers the folder of the last chosen path, and startFolder offers it first. Next it offers
 * the folder the program started in, unless that is the program's own folder, and then the home
 * folder. CommonDialog::ShowOpen starts in InitDir or that folder, asks, and records the choice.
 */
#include "platform/CommonDialog.h"

#include "platform/VbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {

// "description|pattern|description|pattern": an entry without a pattern matches every file.
QStringList qtFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        // A pair with an empty description yields no filter, whatever its pattern.
        if (parts[i].isEmpty())
            continue;
        const QString pattern
            = i + 1 < parts.size() && !parts[i + 1].isEmpty() ? parts[i + 1] : QStringLiteral("*");
        result << QStringLiteral("%1 (%2)").arg(parts[i], QString(pattern).replace(u';', u' '));
    }
    return result;
}

} // namespace

FileDialogService::FileDialogService(QString startedIn, QString installedIn)
    : m_startedIn(std::move(startedIn))
    , m_installedIn(std::move(installedIn))
{ }

QString FileDialogService::currentFolder()
{
    return QDir::currentPath();
}

QString FileDialogService::programFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString FileDialogService::startFolder() const
{
    // The remembered folder counts only while it still exists as a folder.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return QDir::toNativeSeparators(m_lastFolder);
    const QFileInfo started(m_startedIn);
    // Canonical paths let the same folder, reached through a link or another spelling, count as
    // the program's folder.
    const bool isProgramFolder = !m_installedIn.isEmpty()
        && started.canonicalFilePath() == QFileInfo(m_installedIn).canonicalFilePath();
    if (!m_startedIn.isEmpty() && started.isDir() && !isProgramFolder)
        return QDir::toNativeSeparators(m_startedIn);
    return QDir::toNativeSeparators(QDir::homePath());
}

void FileDialogService::chosen(const QString &path)
{
    // An empty path is a cancelled dialog; the folder remembered before is kept.
    if (!path.isEmpty())
        m_lastFolder = QFileInfo(QDir::fromNativeSeparators(path)).absolutePath();
}

QString FileDialogService::askOpenFile(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.dialogTitle, request.initDir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(
        (request.flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = qtFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1, so 2 selects filters[1], and 0 or less selects the first; an
        // index past the end leaves the dialog's own choice.
        const int index = request.filterIndex > 0 ? request.filterIndex - 1 : 0;
        if (index < filters.size())
            dialog.selectNameFilter(filters[index]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString FileDialogService::askSaveFile(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.dialogTitle, request.initDir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = qtFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // Until the user picks a file type, a name typed without an ending gets ".md5".
    dialog.setDefaultSuffix(QStringLiteral("md5"));
    // A name typed without an ending takes that of the file type chosen: "Listas SHA-256 (*.sha256)".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &chosen) {
        const qsizetype from = chosen.lastIndexOf(QStringLiteral("(*."));
        const QString ending = from < 0 ? QString() : chosen.mid(from + 3).chopped(1);
        // A pattern list such as "*.md5 *.txt" holds a space, so no single ending is forced.
        dialog.setDefaultSuffix(ending.contains(u' ') || ending.contains(u'*') ? QString() : ending);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QStringList FileDialogService::askOpenFiles(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.dialogTitle, request.initDir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = qtFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // A cancelled dialog returns an empty list, not the files shown as selected.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files;
    for (const QString &file : dialog.selectedFiles())
        files.append(QDir::toNativeSeparators(file));
    return files;
}

QString FileDialogService::askFolder(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.dialogTitle, request.initDir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void CommonDialog::ShowOpen()
{
    const QString initDir = InitDir.isEmpty() ? m_service.startFolder() : InitDir;
    FileName = m_service.askOpenFile(m_owner, { DialogTitle, initDir, Filter, Flags, FilterIndex });
    m_service.chosen(FileName);
}

void CommonDialog::setAction(int action)
{
    // Only action 1, the open dialog, is carried out; any other value raises InvalidCall.
    if (action != 1)
        throw VbError(InvalidCall);
    ShowOpen();
}

} // namespace platform
