#pragma once

#include "app/Arguments.h"
#include "many/frmVariosArchivos.h"

class frmPrincipal;

namespace app {

// Shows what the command line asked for once the application exists: the menu, or a screen with its
// file.
void openRequestedScreen(frmPrincipal &menu, const WindowRequest &request);

// What the many-files window is asked to do for this command line: its paths absolute, byte-exact.
[[nodiscard]] frmVariosArchivos::Request manyFilesRequest(const WindowRequest &request);

} // namespace app
