// The many-files window's reading on its own: the files given, read through the same service the window
// starts (ReadRun, on its own thread, taken in batches as the window's timer takes them), each digest
// written as md5sum writes it so that the run can be checked against md5sum.
#include "many/ReadRun.h"
#include "platform/RawPath.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("uso: bench_many HILOS ARCHIVO...\n", stderr);
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    QStringList paths;
    for (int i = 2; i < argc; ++i)
        paths.append(platform::absolutePath(platform::decodePath(QByteArray(argv[i]))));
    many::ReadRun run(many::ReadRun::Source::Files, paths, QString(), threads);
    run.start();
    std::vector<QString> rowPaths;
    int failed = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        many::ReadRun::Update update = run.take();
        for (const many::FoundFile &file : update.found)
            rowPaths.push_back(file.path);
        for (const many::ReadFile &read : update.read) {
            if (read.failure) {
                ++failed;
                continue;
            }
            const QByteArray line = read.digest.toLatin1() + "  "
                + platform::encodePath(rowPaths[std::size_t(read.row)]) + '\n';
            std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        }
        if (update.ended)
            break;
    }
    return failed == 0 ? 0 : 1;
}
