#pragma once

#include "batch/DigestBatch.h"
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
    batch::ReadSwitches readSwitches {}; // how many files at once are read: the program's environment says

    [[nodiscard]] static Services &real();
};

} // namespace platform
