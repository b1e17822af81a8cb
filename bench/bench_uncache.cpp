// Drops the named files' pages from the cache, and only theirs: posix_fadvise(DONTNEED) on each, after
// an fdatasync so that no dirty page stays behind. The rest of the machine keeps its cache.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fdatasync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
            std::perror(argv[i]);
            failed = 1;
        }
        if (fd >= 0)
            ::close(fd);
    }
    return failed;
}
