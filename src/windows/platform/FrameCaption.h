#pragma once

class QGroupBox;

namespace platform {

// Draws the frame's border through the middle of its caption, with the caption on a cleared ground,
// as the screens were laid out for. Fusion draws the border below the caption, where it runs into the
// controls placed at the frame's top.
void drawBorderThroughCaption(QGroupBox &frame);

} // namespace platform
