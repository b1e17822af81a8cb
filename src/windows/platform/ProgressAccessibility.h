#pragma once

namespace platform {

// Screen readers get a progress bar as a read-only value: its text says how far a read got, and it
// offers no "Increase" or "Decrease" action, which the system's bridge gives anything with a value.
// Installed once for the whole program; later calls do nothing.
void installProgressBarAccessibility();

} // namespace platform
