#pragma once

#include "platform/Failure.h"
#include "platform/FileIdentity.h"
#include "platform/Folder.h"

#include <QString>

namespace platform {

// Renames a file. Never replaces: a taken name fails with 58 and both files stay as they were.
// `below`: the file lies below a walk's root, and `to` is in the same folder; the entry is renamed
// through a descriptor of its folder opened down from the root, after the entry seen through that
// same descriptor is found to be in the state `expected` (when given).
[[nodiscard]] Status renameNoReplace(const QString &from, const QString &to, const Below *below = nullptr,
    const FileIdentity *expected = nullptr);

} // namespace platform
