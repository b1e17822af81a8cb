#include "cli/Run.h"

#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));

    cli::RunStreams streams;
    streams.progress = ::isatty(STDERR_FILENO) == 1;
    // How long a run goes before the progress line appears; the tests shorten it.
    if (const char *delay = std::getenv("MARBETO_PROGRESO_MS"))
        streams.progressDelay = std::chrono::milliseconds(std::atoi(delay));
    return cli::runCommandLine(arguments, streams);
}
