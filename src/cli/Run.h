#pragma once

#include "cli/Options.h"

#include "platform/HashedData.h"

#include <chrono>
#include <cstdio>

namespace cli {

struct RunStreams
{
    std::FILE *out = stdout;
    std::FILE *err = stderr;
    bool progress = false; // standard error is a terminal
    std::chrono::milliseconds progressDelay { 1000 };
    // The hashing component. Empty: the real one, and a run over several files digests them many at a
    // time with the multi-buffer engine. A stand-in (the tests') is handed every byte, one file at a time.
    platform::HashedDataFactory createHashedData;
};

// Works on every file the options name and returns the exit status: the worst of the files'. A
// report that cannot be written stops the run before the next rename, with status 2.
[[nodiscard]] int run(const Options &options, const RunStreams &streams);

// The whole program behind main(): reads the command line, runs, and returns the exit status.
[[nodiscard]] int runCommandLine(const QStringList &arguments, const RunStreams &streams);

} // namespace cli
