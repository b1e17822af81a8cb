/*
 * Asks the system about this process's own descriptors: its open-file limit minus what is open
 * now, and whether a given descriptor is a terminal or a file.
 */
#include "platform/Descriptors.h"

#include <algorithm>
#include <limits>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

qint64 openFilesAvailable()
{
    rlimit limit {};
    // No limit, or a limit that cannot be read, counts as unlimited.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    qint64 open = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(dir))
            open += entry->d_name[0] != '.';
        ::closedir(dir);
        // opendir holds a descriptor of its own while listing, and it shows up among the entries.
        --open; // the listing's own
    } else {
        // Without the listing, the three standard streams are taken as the only ones open.
        open = 3;
    }
    return std::max<qint64>(qint64(limit.rlim_cur) - open, 0);
}

bool isTerminal(int descriptor)
{
    return ::isatty(descriptor) == 1;
}

std::optional<FileIdentity> identityOfDescriptor(int descriptor)
{
    struct stat st
    {
    };
    if (::fstat(descriptor, &st) != 0)
        return std::nullopt;
    return identityFromStat(st);
}

} // namespace platform
