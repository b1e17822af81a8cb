#pragma once

#include "digest/Algorithm.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

enum class Command { Consultar, Generar, Corroborar, Comprobar };

enum class ListFormat { Md5sum, Bsd };

// What one command line asks for.
struct Options
{
    Command command = Command::Consultar;
    bool recursive = false;
    bool hidden = false; // --ocultos: walks take in names that begin with "."
    bool retag = false; // --cambiar
    int jobs = 0; // 0: one per processor
    QStringList files; // for comprobar: the lists
    QString expected; // consultar --esperado: the digest the one file must have, upper case
    bool lowerCase = false; // consultar --minusculas
    ListFormat format = ListFormat::Md5sum; // consultar --formato
    bool strict = false; // comprobar --estricto
    // -a, --algoritmo: the digest consultar gives, and comprobar's for untagged lines; nothing: MD5 for
    // consultar, and for comprobar what the list's name or each line's length says.
    const digest::Algorithm *algorithm = nullptr;
    int digestBytes = 0; // of the algorithm's digest: a shorter BLAKE2b that --esperado asks for
    bool ignoreMissing = false; // comprobar --ignorar-faltantes
    // generar, or corroborar --cambiar: files are leased, kept open after their read and renamed, and
    // a file named twice is worked on once. Decided with the rest, here only.
    bool renames = false;
};

// The outcome of reading the command line: a run, a text to print and leave, or a usage error.
struct ParsedCommandLine
{
    enum class Kind { Run, Help, Version, UsageError };
    Kind kind = Kind::UsageError;
    Options options;
    QString error; // for UsageError, in Spanish
};

// `arguments` excludes the program's name. Options may come before or after the command; "--" ends
// them, so that a file whose name starts with "-" can be given.
[[nodiscard]] ParsedCommandLine parseCommandLine(const QStringList &arguments);

[[nodiscard]] QString helpText();
[[nodiscard]] QString usageLine();

// Upper bound for -j: more threads than this only add contention on a disk.
inline constexpr int MaxJobs = 256;

// No -j given (0): one per processor, at least one.
[[nodiscard]] int effectiveJobs(int requested);

} // namespace cli
