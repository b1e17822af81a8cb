#include "platform/CommonDialog.h"

#include "platform/VbError.h"

#include <QDir>
#include <QFileDialog>

namespace platform {

namespace {

// "description|pattern|description|pattern": an entry without a pattern matches every file.
QStringList qtFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        const QString pattern
            = i + 1 < parts.size() && !parts[i + 1].isEmpty() ? parts[i + 1] : QStringLiteral("*");
        result << QStringLiteral("%1 (%2)").arg(parts[i], QString(pattern).replace(u';', u' '));
    }
    return result;
}

} // namespace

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
        const int index = request.filterIndex > 0 ? request.filterIndex - 1 : 0;
        if (index < filters.size())
            dialog.selectNameFilter(filters[index]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void CommonDialog::ShowOpen()
{
    FileName = m_service.askOpenFile(m_owner, { DialogTitle, InitDir, Filter, Flags, FilterIndex });
}

void CommonDialog::setAction(int action)
{
    if (action != 1)
        throw VbError(InvalidCall);
    ShowOpen();
}

} // namespace platform
