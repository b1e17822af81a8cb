// In-memory throughput of the multi-buffer MD5 engine, kernel by kernel, against one
// QCryptographicHash chain over the same bytes: 16 streams of 8 MiB, then many streams of 16 KiB.
// Sources copy from memory into the engine's buffers, as a read from the page cache would.
//
//   bench_md5mb [--runs N] [--chunk BYTES]
#include "digest/multibuffer/Engine.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One row of the table: `streams` streams of `streamBytes` each, cut one after another from the
// pool. Both rows come to 128 MiB, exactly the pool's size.
struct Workload
{
    const char *name;
    std::size_t streams;
    std::size_t streamBytes;
};

// Serves a fixed span of memory. Each read copies at most `max` bytes, and once the span is used
// up every read returns 0.
class MemorySource : public md5mb::Source
{
public:
    MemorySource(const char *data, std::size_t size)
        : m_data(data)
        , m_left(size)
    { }
    std::ptrdiff_t read(std::byte *into, std::size_t max) override
    {
        const std::size_t n = std::min(max, m_left);
        std::memcpy(into, m_data, n);
        m_data += n;
        m_left -= n;
        return std::ptrdiff_t(n);
    }

private:
    const char *m_data;
    std::size_t m_left;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of `runs`: the least disturbed by whatever else the machine is doing.
template <typename F> double bestSeconds(int runs, F &&once)
{
    // The start value is larger than any real time, so the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        once();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 3;
    std::size_t chunk = 256 * 1024;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            // Kept at 1 or more, so bestSeconds always times at least once. A non-numeric value
            // reads as 0 and becomes 1.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--chunk") && i + 1 < argc) {
            // Handed to every Engine as given.
            chunk = std::size_t(std::strtoull(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "uso: bench_md5mb [--runs N] [--chunk BYTES]\n");
            return 2;
        }
    }

    // One pool of pseudo-random bytes; both workloads cut their streams from it.
    const std::size_t poolBytes = 128u * 1024 * 1024;
    std::vector<char> pool(poolBytes);
    // Xorshift steps write 8 bytes at a time. poolBytes is a multiple of 8, so the last memcpy
    // stays inside the pool.
    std::uint64_t x = 0x9e3779b97f4a7c15u;
    for (std::size_t i = 0; i < poolBytes; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(pool.data() + i, &x, 8);
    }

    const Workload workloads[] = {
        { "16 x 8 MiB", 16, 8u * 1024 * 1024 },
        { "8192 x 16 KiB", 8192, 16u * 1024 },
    };
    std::printf("%-15s %-22s %5s %10s %8s\n", "workload", "path", "lanes", "MB/s", "ratio");
    for (const Workload &w : workloads) {
        // Decimal megabytes, so 16 x 8 MiB counts as 134.2 MB.
        const double mb = double(w.streams * w.streamBytes) / 1e6;
        std::vector<QByteArray> expected(w.streams);
        // The reference run also fills `expected`. Each repeat writes the same digests again.
        const double reference = bestSeconds(runs, [&] {
            for (std::size_t s = 0; s < w.streams; ++s) {
                QCryptographicHash hash(QCryptographicHash::Md5);
                hash.addData(QByteArrayView(pool.data() + s * w.streamBytes, qsizetype(w.streamBytes)));
                expected[s] = hash.result();
            }
        });
        std::printf("%-15s %-22s %5d %10.0f %8.2f\n", w.name, "QCryptographicHash", 1, mb / reference, 1.0);

        for (md5mb::Kernel kernel : { md5mb::Kernel::Scalar, md5mb::Kernel::Avx2, md5mb::Kernel::Avx512 }) {
            // A kernel this CPU cannot run still gets its row, marked as unavailable.
            if (!md5mb::kernelAvailable(kernel)) {
                std::printf("%-15s %-22s %5s %10s %8s\n", w.name, md5mb::kernelName(kernel), "-",
                    "no disponible", "");
                continue;
            }
            md5mb::Engine engine(kernel, chunk);
            std::size_t mismatches = 0;
            const double seconds = bestSeconds(runs, [&] {
                // Set back to zero inside each run, so every timed run hashes all the streams.
                std::size_t next = 0;
                engine.run(
                    [&]() -> std::optional<md5mb::Job> {
                        if (next == w.streams)
                            return std::nullopt;
                        const std::size_t s = next++;
                        return md5mb::Job { s,
                            std::make_unique<MemorySource>(pool.data() + s * w.streamBytes, w.streamBytes) };
                    },
                    [&](std::uint64_t id, const md5mb::JobResult &result, std::unique_ptr<md5mb::Source>) {
                        // The id indexes `expected`. A failed job or any of the 16 bytes that
                        // differs counts as a mismatch, summed over all runs.
                        if (!result.ok()
                            || std::memcmp(result.digest.data(), expected[id].constData(), 16) != 0)
                            ++mismatches;
                    });
            });
            if (mismatches) {
                std::fprintf(stderr, "bench_md5mb: %s: %zu digests differ from QCryptographicHash\n",
                    md5mb::kernelName(kernel), mismatches);
                return 1;
            }
            // The ratio is the reference time over this kernel's time: 0.4 s against 0.1 s prints
            // 4.00.
            std::printf("%-15s %-22s %5d %10.0f %8.2f\n", w.name, md5mb::kernelName(kernel), engine.lanes(),
                mb / seconds, reference / seconds);
        }
    }
    return 0;
}
