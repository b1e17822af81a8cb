#pragma once

class QWidget;

namespace platform {

// Enter and Return click the push button that has the focus in `window`, as on the platform the
// program comes from; Qt leaves them to a dialog's default button only.
void enterClicksFocusedButton(QWidget &window);

} // namespace platform
