#pragma once

#include "cli/Inputs.h"
#include "cli/Options.h"

#include "platform/VbError.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// Exit statuses; a run ends with the worst of its files.
enum Status : int { Fine = 0, Mismatch = 1, Failed = 2 };

// What one file's work printed and how it went.
struct Outcome
{
    QStringList out; // results, for standard output
    QStringList err; // problems, for standard error
    Status status = Fine;
};

// What is known of a file before its content is read: the pieces of its name, and whether reading
// is needed at all (a name that cannot be tagged or read as tagged is settled without reading).
struct Plan
{
    QString path;
    // generar: the pieces the tagged name is built from.
    QString stem;
    QString extension;
    // corroborar: the pieces ObtengoHashString reads out of the name.
    QString fileName;
    QString expectedDigest;
    QString plainName;
    QString taggedExtension;

    std::optional<Outcome> settled; // set when the file needs no reading
    [[nodiscard]] bool needsDigest() const { return !settled.has_value(); }
};

// The digest of a file's content, or why it could not be had.
struct DigestResult
{
    QString digest;
    std::optional<platform::VbError> error;
};

// The checks each command makes on a name before reading, in the windows' order.
[[nodiscard]] Plan planFor(Command command, const Input &input);

// Finishes one file once its digest is known: prints, and for generar (and corroborar --cambiar)
// renames. Runs on the main thread, one file after the other.
[[nodiscard]] Outcome complete(const Options &options, const Plan &plan, const DigestResult &digest);

// The line every problem is reported with.
[[nodiscard]] QString problemLine(const QString &path, const QString &message);

// Window texts that generar shares with the generation window.
[[nodiscard]] QString noExtensionMessage();
[[nodiscard]] QString generationNotFoundMessage();

} // namespace cli
