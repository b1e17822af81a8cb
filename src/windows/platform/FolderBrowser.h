#pragma once

#include <QString>

class QWidget;

namespace platform {

// Characters of the buffer a folder's path is fetched into, its closing NUL included.
inline constexpr int MaxPath = 260;
// Only folders of the file system may be chosen.
inline constexpr int BifReturnOnlyFsDirs = 1;

// The chosen folder as the browser hands it over; released with CoTaskMemFree.
struct ItemIdList
{
    QString path;
};

// What a window asks the folder browser with.
struct BROWSEINFO
{
    QWidget *hOwner = nullptr;
    // The top of the tree; none means the desktop.
    const ItemIdList *pidlRoot = nullptr;
    // Receives the chosen folder's display name; none wanted.
    QString *pszDisplayName = nullptr;
    // The instruction shown above the folder tree.
    QString lpszTitle;
    int ulFlags = 0;
    // Called on the browser's events; none.
    void (*lpfn)() = nullptr;
};

// The system's folder browser. Tests replace the methods with scripted answers.
class FolderBrowserService
{
public:
    virtual ~FolderBrowserService() = default;
    // Modal. The chosen folder as a new item list, or null when the user cancels.
    virtual ItemIdList *SHBrowseForFolder(const BROWSEINFO &info);
    // Writes the folder's path and a NUL over the start of `buffer` (MaxPath characters). False, with
    // the buffer untouched, when the item has no file-system path or it does not fit.
    virtual bool SHGetPathFromIDList(const ItemIdList *item, QString &buffer);
    // Releases an item list that SHBrowseForFolder gave.
    virtual void CoTaskMemFree(ItemIdList *item);
};

} // namespace platform
