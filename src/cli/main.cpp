#include "cli/Run.h"

#include "platform/Descriptors.h"
#include "platform/RawPath.h"

#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // A closed pipe on standard output is reported as a write error with status 2, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(platform::decodePath(QByteArray(argv[i])));

    // Lines reach a file or a pipe in whole writes (see LineOutput); a terminal keeps its line buffer.
    if (!platform::isTerminal(1))
        std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);

    cli::RunStreams streams;
    streams.progress = platform::isTerminal(2);
    // How long a run goes before the progress line appears; the tests shorten it.
    if (const char *delay = std::getenv("MARBETO_PROGRESO_MS"))
        streams.progressDelay = std::chrono::milliseconds(std::atoi(delay));
    // MARBETO_MD5_KERNEL=scalar|avx2|avx512 caps the engine's kernel and MARBETO_READ_RING=0 reads
    // without a ring: tests and measurements compare the ways.
    streams.switches
        = batch::readSwitches(std::getenv("MARBETO_MD5_KERNEL"), std::getenv("MARBETO_READ_RING"));
    return cli::runCommandLine(arguments, streams);
}
