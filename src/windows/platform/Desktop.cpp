#include "platform/Desktop.h"

#include "platform/RawPath.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

bool DesktopService::openFolder(const QString &folder)
{
    // The address carries the folder's own bytes, percent-encoded, so that a name that is not UTF-8
    // reaches the file manager as it is.
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(
        QString::fromLatin1(QByteArray(encodePath(folder)).toPercentEncoding("/")), QUrl::TolerantMode);
    return QDesktopServices::openUrl(url);
}

} // namespace platform
