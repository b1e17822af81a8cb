/*
 * Gives one process-wide set of real services, built on the first call; its last slot is left
 * null.
 */
#include "platform/Services.h"

namespace platform {

Services &Services::real()
{
    static MessageBoxService messages;
    static FileDialogService fileDialogs;
    static Services services { &FileServices::process(), realHashedDataFactory(), &messages, &fileDialogs,
                               nullptr };
    return services;
}

} // namespace platform
