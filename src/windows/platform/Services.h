#pragma once

#include "platform/CommonDialog.h"
#include "platform/DigestServices.h"
#include "platform/MessageBox.h"

namespace platform {

class DesktopService;
class FolderBrowserService;

// What the windows and routines talk to outside themselves. The program uses `real()`; tests hand
// their own to the windows at construction.
struct Services : DigestServices
{
    MessageBoxService *messages = nullptr;
    FileDialogService *fileDialogs = nullptr;
    FolderBrowserService *folders = nullptr;
    DesktopService *desktop = nullptr;

    [[nodiscard]] static Services &real();
};

} // namespace platform
