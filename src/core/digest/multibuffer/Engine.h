#pragma once

// Many MD5 chains at once: one chain per SIMD lane, each fed from its own stream, so that a batch of
// files is digested several times faster than one chain at a time on the same processor.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace md5mb {

// How the chains are compressed: one at a time, or 8 / 16 side by side in AVX2 / AVX-512 registers.
enum class Kernel { Scalar, Avx2, Avx512 };

// True when the processor can run the kernel and this build contains it.
[[nodiscard]] bool kernelAvailable(Kernel kernel);
// The fastest available kernel that is no faster than `ceiling` (tests and measurements ask for a
// lower one); a ceiling above what can run is the best there is.
[[nodiscard]] Kernel bestKernel(Kernel ceiling = Kernel::Avx512);
// The kernel that kernelName() calls `name`, if any.
[[nodiscard]] std::optional<Kernel> kernelNamed(std::string_view name);
[[nodiscard]] int laneCount(Kernel kernel);
[[nodiscard]] const char *kernelName(Kernel kernel);

using Digest = std::array<std::uint8_t, 16>;

// The bytes of one job.
class Source
{
public:
    virtual ~Source() = default;
    // Bytes copied into `into` (1..max), 0 at the end of the stream, or -errno on failure.
    virtual std::ptrdiff_t read(std::byte *into, std::size_t max) = 0;
    // The next bytes of the stream when the source already holds them in memory, lent instead of
    // copied: they count as read and must stay where they are until the job ends. Empty: call read().
    virtual std::span<const std::byte> lend() { return {}; }
};

struct Job
{
    std::uint64_t id = 0; // the caller's, handed back with the result
    std::unique_ptr<Source> source; // a job without one ends with -EINVAL
};

struct JobResult
{
    Digest digest {}; // meaningful only when error is 0
    // 0, or the negative errno the source's read returned (-EIO when it claimed more bytes than asked)
    int error = 0;
    [[nodiscard]] bool ok() const { return error == 0; }
};

// Digests a sequence of jobs, up to laneCount() at a time, on the calling thread. A lane whose job ends
// takes the next one while the others go on. Each lane owns one buffer, allocated with the engine;
// nothing it holds grows with the number of jobs.
class Engine
{
public:
    using NextJob = std::function<std::optional<Job>()>;
    // The job's source comes back with its result, so that what it holds (an open file, a failure it
    // found) returns to its owner; it is null for a job that came without one.
    using Finished
        = std::function<void(std::uint64_t id, const JobResult &result, std::unique_ptr<Source> source)>;

    // An unavailable kernel gives way to the best available one below it. chunkBytes is rounded up to
    // whole blocks, and to at least two so that the padding always fits.
    explicit Engine(Kernel kernel = bestKernel(), std::size_t chunkBytes = 256 * 1024);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    [[nodiscard]] Kernel kernel() const { return m_kernel; }
    [[nodiscard]] int lanes() const { return m_lanes; }
    [[nodiscard]] std::size_t chunkBytes() const { return m_chunkBytes; }
    // The memory of the lanes' buffers, the same however many jobs go through.
    [[nodiscard]] std::size_t bufferBytes() const { return m_chunkBytes * std::size_t(m_lanes); }

    // Calls next() whenever a lane is free, until it returns nullopt; calls finished() once per job, in
    // the order the jobs end, handing its source back. Neither may call run() again. An exception from
    // either, or from a source, leaves run() with every source still held destroyed.
    //
    // Feeding: one thread reads for every lane in turn, so a source whose read blocks holds the other
    // lanes up for that read. Sources read at most chunkBytes at a time from local files, by offset:
    // a read is one page-cache copy or one disk request, which bounds how long the others wait.
    void run(const NextJob &next, const Finished &finished);

private:
    struct Lane;
    using CompressFn = void (*)(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count);

    [[nodiscard]] bool prepare(
        Lane &lane, int index, const NextJob &next, const Finished &finished, bool &moreJobs);
    void startJob(Lane &lane, int index, Job job);
    void endJob(Lane &lane, std::uint64_t id, const JobResult &result, const Finished &finished);
    [[nodiscard]] Digest digestOf(int index) const;
    void releaseAll();

    Kernel m_kernel;
    int m_lanes;
    std::size_t m_chunkBytes;
    CompressFn m_compress;
    struct BufferDelete
    {
        void operator()(std::byte *p) const;
    };
    std::unique_ptr<std::byte[], BufferDelete> m_buffers;
    std::unique_ptr<Lane[]> m_laneState;
    // A, B, C and D of every lane, one row of m_lanes words each, as the kernels load them.
    alignas(64) std::array<std::uint32_t, 4 * 16> m_state {};
};

} // namespace md5mb
