#pragma once

#include "platform/Failure.h"

#include <QString>

namespace platform {

// The path of an existing entry whose name was shown as `shown` (what a file dialog hands back: text
// in which bytes that are not UTF-8 became U+FFFD). Gives the entry's exact bytes when exactly one
// entry looks like that; 53 when none does; 75 with a Spanish reason when several do.
[[nodiscard]] Result<QString> resolveShownPath(const QString &shown);

} // namespace platform
