#pragma once

#include "app/Arguments.h"

class frmPrincipal;

namespace app {

// Shows what the command line asked for once the application exists: the menu, or a screen with its
// file.
void openRequestedScreen(frmPrincipal &menu, const WindowRequest &request);

} // namespace app
