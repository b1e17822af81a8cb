/*
 * Acts as the folder browser through a Qt directory dialog. SHBrowseForFolder allocates an
 * ItemIdList holding the chosen native path. SHGetPathFromIDList copies that path, NUL-terminated,
 * into the caller's buffer. CoTaskMemFree deletes the list, so each non-null result must end up
 * there.
 */
#include "platform/FolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace platform {

ItemIdList *FolderBrowserService::SHBrowseForFolder(const BROWSEINFO &info)
{
    // Without a root the browser starts from the desktop.
    const QString start = info.pidlRoot ? info.pidlRoot->path
                                        : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QFileDialog dialog(info.hOwner, info.lpszTitle, start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, (info.ulFlags & BifReturnOnlyFsDirs) != 0);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return nullptr;
    return new ItemIdList { QDir::toNativeSeparators(dialog.selectedFiles().constFirst()) };
}

bool FolderBrowserService::SHGetPathFromIDList(const ItemIdList *item, QString &buffer)
{
    // The path needs one more slot for its NUL. A 259-character path passes only with a buffer of
    // at least 260, and longer paths are refused.
    if (!item || item->path.isEmpty() || item->path.size() >= MaxPath || buffer.size() <= item->path.size())
        return false;
    // Overwrites exactly size + 1 characters, so the buffer keeps its length and any later
    // characters.
    buffer.replace(0, item->path.size() + 1, item->path + QChar(u'\0'));
    return true;
}

void FolderBrowserService::CoTaskMemFree(ItemIdList *item)
{
    delete item;
}

} // namespace platform
