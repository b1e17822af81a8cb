/*
 * Maps a path as shown to a user, where U+FFFD stands for bytes that are not UTF-8, back to the
 * real path. Each component that holds U+FFFD is matched against the listing of the folder
 * resolved so far, comparing each entry as QString::fromUtf8 would show it. A component that
 * matches no entry, or several, ends with a failure.
 */
#include "platform/ShownNames.h"

#include "platform/FolderListing.h"
#include "platform/RawPath.h"
#include "platform/SystemErrors.h"
#include "platform/VbError.h"

#include <QList>

#include <cerrno>

namespace platform {

Result<QString> resolveShownPath(const QString &shown)
{
    // Only a component with U+FFFD can stand for bytes that are not UTF-8; the rest is exact already.
    if (!shown.contains(QChar::ReplacementCharacter))
        return shown;
    const QList<QStringView> parts = QStringView(shown).split(u'/');
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            resolved += u'/';
        const QStringView part = parts.at(i);
        if (!part.contains(QChar::ReplacementCharacter)) {
            resolved += part;
            continue;
        }
        // For an absolute path the empty first part makes `resolved` "/" by the second component,
        // so the root is listed; a relative path starts in the current folder.
        const QString folder = resolved.isEmpty() ? QStringLiteral(".") : resolved;
        const auto entries = listFolder(folder);
        if (!entries)
            return entries.failure();
        QString match;
        int matches = 0;
        for (const FolderEntry &entry : entries.value()) {
            if (QString::fromUtf8(encodePath(entry.name)) == part) {
                match = entry.name;
                ++matches;
            }
        }
        if (matches == 0)
            return failureFromErrno(ENOENT);
        if (matches > 1)
            return failureWithReason(PathAccess,
                QStringLiteral("hay %1 archivos que se muestran con el nombre «%2»; no se puede saber cuál "
                               "se eligió. Cambie el nombre de uno de ellos en el administrador de archivos")
                    .arg(matches)
                    .arg(part));
        // The real name is added with its escape units, so encodePath later gives the entry's
        // exact bytes.
        resolved += match;
    }
    return resolved;
}

} // namespace platform
