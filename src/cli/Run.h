#pragma once

#include "cli/Options.h"

#include "batch/DigestBatch.h"

#include <chrono>
#include <cstdio>

namespace cli {

struct RunStreams
{
    std::FILE *out = stdout;
    std::FILE *err = stderr;
    bool progress = false; // standard error is a terminal
    std::chrono::milliseconds progressDelay { 1000 };
    batch::ReadSwitches switches {}; // from the environment: how files are read
};

// Works on every file the options name and returns the exit status: the worst of the files'. A
// report that cannot be written stops the run before the next rename, with status 2.
[[nodiscard]] int run(const Options &options, const RunStreams &streams);

// The whole program behind main(): reads the command line, runs, and returns the exit status.
[[nodiscard]] int runCommandLine(const QStringList &arguments, const RunStreams &streams);

} // namespace cli
