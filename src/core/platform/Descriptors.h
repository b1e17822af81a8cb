#pragma once

#include "platform/FileIdentity.h"

#include <optional>

// This process's own descriptors: how many more it may open, and what its standard streams are.
namespace platform {

// How many more files this process may open before it reaches its limit.
[[nodiscard]] qint64 openFilesAvailable();

// Whether the standard stream with this descriptor is a terminal.
[[nodiscard]] bool isTerminal(int descriptor);

// The identity of a standard stream, when it is a file (so a run can avoid reading its own output).
[[nodiscard]] std::optional<FileIdentity> identityOfDescriptor(int descriptor);

} // namespace platform
