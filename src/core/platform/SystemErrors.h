#pragma once

#include "platform/Failure.h"

#include <QString>

// What the system's failures and the file rules' own are called, in Spanish: a numbered text that the
// windows show, and the reason on its own for the front ends that print it.
namespace platform {

// The failure an errno value stands for, with a Spanish reason.
[[nodiscard]] Failure failureFromErrno(int err);

// A failure whose text is its number's fixed text followed by the reason.
[[nodiscard]] Failure failureWithReason(int number, const QString &reason);

// The failure said when a file changed while it was read.
[[nodiscard]] Failure changedWhileReading();

// The failure said when a file changed, or was replaced, between its read and its rename.
[[nodiscard]] Failure changedAfterReading();

// The failures said when another program has a file open for writing before its read, or opened it so
// during the read.
[[nodiscard]] Failure openForWriting();
[[nodiscard]] Failure openedForWritingWhileReading();

// The failure said for a folder, pipe, socket or device where a file to digest was expected.
[[nodiscard]] Failure notRegularFile();

// The failure said when a file was written again and again while it was being opened.
[[nodiscard]] Failure keepsChanging();

} // namespace platform
