// Starts a command N times, one after the other, and prints the wall time of all of them in seconds:
// the cost of starting the program on one small file, where start-up is most of the work.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_starts VECES ORDEN [ARGUMENTO...]\n");
        return 2;
    }
    const int times = std::atoi(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        const pid_t child = ::fork();
        if (child < 0)
            return 2;
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execvp(argv[2], argv + 2);
            _exit(127);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", seconds.count());
    return 0;
}
