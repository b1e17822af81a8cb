#include "util/BuscoCarpeta.h"

#include "platform/FolderBrowser.h"
#include "util/mdl_general.h"

namespace util {

QString BuscoCarpeta(platform::FolderBrowserService &browser, QWidget *owner)
{
    platform::BROWSEINFO info;
    info.hOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = nullptr;
    // The program's own instruction text, a backslash on every system.
    info.lpszTitle = QStringLiteral("C:\\");
    info.ulFlags = platform::BifReturnOnlyFsDirs;
    info.lpfn = nullptr;

    platform::ItemIdList *item = browser.SHBrowseForFolder(info);
    if (!item)
        return {};
    // All NULs, so a path the system does not give leaves nothing before the first one.
    QString buffer(platform::MaxPath, QChar(u'\0'));
    browser.SHGetPathFromIDList(item, buffer);
    browser.CoTaskMemFree(item);
    return mdl_general::Cortar_Nulo(buffer);
}

} // namespace util
