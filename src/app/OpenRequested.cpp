#include "app/Arguments.h"

#include "shell/frmPrincipal.h"

namespace app {

// Integration point for the screens: until they can be opened on a given file, a request for a screen
// shows the menu, as a start without arguments does.
void openRequestedScreen(frmPrincipal &menu, const WindowRequest &request)
{
    Q_UNUSED(request);
    menu.show();
}

} // namespace app
