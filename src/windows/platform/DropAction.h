#pragma once

class QDropEvent;

namespace platform {

// Accepts a drop as a copy, or failing that a link, whatever the source proposes: told a move, some
// sources delete the original once it is dropped. False, and nothing accepted, when the source offers
// neither.
bool acceptAsCopy(QDropEvent *event);

} // namespace platform
