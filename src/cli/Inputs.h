#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace cli {

// One file to work on, as named on the command line or found in a walked folder.
struct Input
{
    QString path;
    qint64 size = -1; // when known, for the progress line
    QString problem; // non-empty: the file cannot be worked on, and why (found while listing)
};

// Expands the names given into the files to work on, in order. Without `recursive` a folder is a
// problem of its own; with it, a folder stands for every file below it, each folder's entries sorted
// by their bytes and subfolders walked where their names fall. Links to folders are followed, but a
// folder already walked in this run is not walked again, so a link back up cannot loop.
[[nodiscard]] std::vector<Input> expandInputs(const QStringList &given, bool recursive);

// `folder` + separator + `name`, without doubling a separator the folder already ends with.
[[nodiscard]] QString joinPath(const QString &folder, const QString &name);

} // namespace cli
