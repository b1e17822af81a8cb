/*
 * Builds the program's single set of real services on the first call, with the message, dialog,
 * folder and desktop services as function statics, and returns that same object each time.
 */
#include "platform/Services.h"

#include "platform/Desktop.h"
#include "platform/FolderBrowser.h"

namespace platform {

Services &Services::real()
{
    static MessageBoxService messages;
    static FileDialogService fileDialogs;
    static FolderBrowserService folders;
    static DesktopService desktop;
    static Services services { { &FileServices::process(), realHashedDataFactory() }, &messages, &fileDialogs,
        &folders, &desktop, {} };
    return services;
}

} // namespace platform
