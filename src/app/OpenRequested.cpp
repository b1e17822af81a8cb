#include "app/OpenRequested.h"

#include "platform/FileSystem.h"
#include "platform/RawPath.h"
#include "shell/frmPrincipal.h"

namespace app {

// The screen named on the command line opens on the file, reached by its exact bytes and from the
// folder the program was started in, as if it had been picked in the open-file dialog.
void openRequestedScreen(frmPrincipal &menu, const WindowRequest &request)
{
    const QString path = platform::absolutePath(platform::decodePath(request.fileBytes));
    const auto which = request.screen == ScreenKind::Corroborar ? frmPrincipal::Which::Corroborar
        : request.screen == ScreenKind::Consultar               ? frmPrincipal::Which::Consultar
                                                                : frmPrincipal::Which::Generar;
    if (!menu.openScreenWithFile(which, path))
        menu.show();
}

} // namespace app
