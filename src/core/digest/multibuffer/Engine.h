#pragma once

// Many MD5 chains at once: one chain per SIMD lane, each fed from its own stream, so that a batch of
// files is digested several times faster than one chain at a time on the same processor.
//
// Two ways to feed it. The owner of the bytes submits each job's bytes as they land (submit/flush):
// the engine hashes its lanes once they are all taken, or when flushed, and hands each job back when
// its bytes are consumed, so no lane waits for a read. Or run() pulls jobs and reads them through
// their sources, one thread reading for every lane.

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

// One job's chain between submits, kept by its owner: an MD5 context. It is in the engine from a
// submit until a submit or flush hands it back; meanwhile it and the bytes submitted stay where they
// are.
class Context
{
public:
    std::uint64_t id = 0; // the owner's

    // Handed back with its last bytes consumed: digest() is its MD5.
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] bool inEngine() const { return m_lane >= 0; }
    [[nodiscard]] std::uint64_t length() const { return m_length; }
    [[nodiscard]] Digest digest() const;

private:
    friend class Engine;
    std::array<std::uint32_t, 4> m_state {};
    std::uint64_t m_length = 0; // bytes submitted since First
    int m_lane = -1;
    bool m_finished = false;
    bool m_done = false; // in a lane, its bytes consumed, not yet handed back
    bool m_last = false; // its last bytes were submitted
    std::size_t m_partial = 0; // bytes of an unfinished block waiting in m_block
    const std::byte *m_data = nullptr; // whole blocks submitted and not yet hashed
    std::size_t m_blocks = 0;
    std::size_t m_blockCount = 0; // then blocks of m_block: the padding and what it closes
    std::array<std::byte, 128> m_block {};
};

// What a submit's bytes are: the first of a job's (its chain starts again), more of them, its last
// (the padding follows them), or all of them.
enum class Submit : unsigned { Update = 0, First = 1, Last = 2, Entire = 3 };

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

    // Hands the context's `bytes` to the engine, which keeps them where they are until it hands the
    // context back. Gives back a context whose submitted bytes are consumed, if there is one: this one
    // (at once, when its bytes end inside a block), or another. When every lane is taken the lanes are
    // hashed until one is done. The context must not be in the engine already.
    [[nodiscard]] Context *submit(Context &context, std::span<const std::byte> bytes, Submit flags);
    // Gives back a context whose bytes are consumed, hashing the lanes that are taken until one is;
    // nothing when no context is in the engine.
    [[nodiscard]] Context *flush();
    // Contexts in the engine, done or not.
    [[nodiscard]] int lanesInUse() const { return m_inUse; }
    // Lets go every context in the engine without hashing it (after an exception, a cancel): their
    // owners may reuse or drop them.
    void abandonAll();

    // Calls next() whenever a lane is free, until it returns nullopt; calls finished() once per job, in
    // the order the jobs end, handing its source back. Neither may call run() again. An exception from
    // either, or from a source, leaves run() with every source still held destroyed.
    //
    // Feeding: one thread reads for every lane in turn, so a source whose read blocks holds the other
    // lanes up for that read. Sources read at most chunkBytes at a time from local files, by offset:
    // a read is one page-cache copy or one disk request, which bounds how long the others wait.
    void run(const NextJob &next, const Finished &finished);

private:
    // run()'s own job in one lane: its context, its source and the buffer its reads land in.
    struct Slot
    {
        Context context;
        std::unique_ptr<Source> source;
        std::uint64_t id = 0;
        bool active = false;
        std::byte *buffer = nullptr;
    };
    using CompressFn = void (*)(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count);

    [[nodiscard]] Context *takeDone();
    // Hashes the lanes that have work until at least one is done; false when none has work.
    bool hashUntilOneIsDone();
    void storeState(int lane, Context &context);
    [[nodiscard]] Context *feed(Slot &slot, const Finished &finished);
    void endJob(Slot &slot, const JobResult &result, const Finished &finished);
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
    std::array<Context *, 16> m_lane {}; // the context in each lane, if any
    int m_inUse = 0;
    int m_done = 0; // contexts in lanes with their bytes consumed
    // run()'s jobs, one per lane, held in the engine itself: it allocates its buffers and nothing else.
    std::array<Slot, 16> m_slots;
    // A, B, C and D of every lane, one row of m_lanes words each, as the kernels load them.
    alignas(64) std::array<std::uint32_t, 4 * 16> m_state {};
};

} // namespace md5mb
