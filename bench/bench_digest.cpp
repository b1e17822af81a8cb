// Digests one file through the windows' routine and prints how fast it went and the process's peak
// resident memory, for bench/run.sh to compare with md5sum.
#include "digest/HashArchivo.h"
#include "platform/DigestServices.h"
#include "platform/VbError.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: bench_digest ARCHIVO\n");
        return 2;
    }
    const QString path = QFile::decodeName(argv[1]);
    try {
        const auto start = std::chrono::steady_clock::now();
        const QString digest = mdl_general::Hash_Archivo(path,
            platform::DigestServices {
                &platform::FileServices::process(), platform::realHashedDataFactory() });
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        const double mib = double(platform::FileLen(path)) / (1024.0 * 1024.0);
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("digest=%s seconds=%.6f mib_per_s=%.1f peak_kib=%ld\n", digest.toLatin1().constData(),
            seconds.count(), mib / seconds.count(), usage.ru_maxrss);
    } catch (const platform::VbError &error) {
        std::fprintf(stderr, "bench_digest: %s\n", error.what());
        return 2;
    }
    return 0;
}
