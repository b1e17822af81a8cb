#pragma once

#include <QString>

class QWidget;

namespace platform {
class FolderBrowserService;
}

namespace util {

// Lets the user choose a folder in the system's folder browser, owned by `owner`. The chosen folder's
// full path, or the empty text after a cancel or when the system gives no path for the choice; the
// screens write it into their second path box either way.
[[nodiscard]] QString BuscoCarpeta(platform::FolderBrowserService &browser, QWidget *owner);

} // namespace util
