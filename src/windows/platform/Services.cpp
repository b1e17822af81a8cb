#include "platform/Services.h"

#include "platform/FolderBrowser.h"

namespace platform {

Services &Services::real()
{
    static MessageBoxService messages;
    static FileDialogService fileDialogs;
    static FolderBrowserService folders;
    static Services services { { &FileServices::process(), realHashedDataFactory() }, &messages, &fileDialogs,
        &folders, {} };
    return services;
}

} // namespace platform
