#pragma once

#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace cli {

// One file to work on, as named on the command line or found in a walked folder.
struct Input
{
    QString path; // byte-exact
    bool isLink = false; // the path itself is a symbolic link
    platform::FileIdentity target; // what the path leads to, links followed (kind Missing: nothing)
    QString problem; // non-empty: the file cannot be worked on, and why (found while listing)
};

// Expands the names given into the files to work on, in order. Without `recursive` a folder is a
// problem of its own; with it, a folder stands for every file below it, each folder's entries sorted
// by their bytes and subfolders walked where their names fall. As with find, links to folders met
// during the walk are not followed, so the walk stays inside the tree it was given and cannot loop.
[[nodiscard]] std::vector<Input> expandInputs(const QStringList &given, bool recursive);

// `folder` + separator + `name`, without doubling a separator the folder already ends with.
[[nodiscard]] QString joinPath(const QString &folder, const QString &name);

} // namespace cli
