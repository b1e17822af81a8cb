/*
 * Picks an MD5 compression kernel the processor can run, falling from AVX-512 to AVX2 to scalar,
 * and drives many independent MD5 chains through it side by side, one per lane. submit finishes
 * any leftover partial block with the scalar kernel, leaves whole blocks in the caller's memory,
 * keeps the tail in the context, pads on the last piece, and copies the chain into the engine's
 * lane-interleaved state. Once every lane is busy, hashUntilOneIsDone runs the kernel until some
 * lane ends, and takeDone hands that context back. run pulls jobs from `next`, feeds each slot's
 * source through submit, and reports each result through `finished`.
 */
#include "Engine.h"

#include "Kernels.h"
#include "Md5Rounds.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#if MARBETO_MD5MB_X86
#include <cpuid.h>
#endif

namespace md5mb {

namespace {

constexpr std::size_t kBlock = 64;
// Alignment for the one lane buffer allocation; BufferDelete must free with this same value.
constexpr std::align_val_t kBufferAlignment { 64 };

#if MARBETO_MD5MB_X86
// Both flags stay false unless every check in detectVectors passes.
struct CpuVectors
{
    bool avx2 = false;
    bool avx512 = false; // F, BW and VL: the kernel's file is built with all three
};

// Asked once, and only when an engine is wanted: in a virtual machine each cpuid instruction can cost
// microseconds, which a program that digests one small file and ends would feel.
CpuVectors detectVectors()
{
    CpuVectors found;
    unsigned a = 0, b = 0, c = 0, d = 0;
    // OSXSAVE must be set before xgetbv may run, and AVX is needed by either vector kernel.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return found;
    // The registers must also be saved by the system across switches (XCR0).
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // XCR0 bits 1 and 2 are the SSE and YMM state (0x6), bits 5 to 7 the AVX-512 mask and ZMM
    // state (0xe0); zmm also requires ymm.
    const bool ymm = (low & 0x6) == 0x6;
    const bool zmm = ymm && (low & 0xe0) == 0xe0;
    // Leaf 7, subleaf 0, carries the AVX2 and AVX-512 feature bits in EBX.
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return found;
    found.avx2 = ymm && (b & bit_AVX2);
    found.avx512 = zmm && (b & bit_AVX512F) && (b & bit_AVX512BW) && (b & bit_AVX512VL);
    return found;
}
#endif

bool cpuSupports(Kernel kernel)
{
#if MARBETO_MD5MB_X86
    static const CpuVectors vectors = detectVectors();
    switch (kernel) {
    case Kernel::Scalar:
        return true;
    case Kernel::Avx2:
        return vectors.avx2;
    case Kernel::Avx512:
        return vectors.avx512;
    }
    return false;
#else
    // Without x86 support built in, only the scalar kernel exists.
    return kernel == Kernel::Scalar;
#endif
}

// The next kernel down, for when the one asked for cannot run here.
Kernel lower(Kernel kernel)
{
    // Scalar maps to itself; loops that lower a kernel still end, because Scalar is always
    // available.
    return kernel == Kernel::Avx512 ? Kernel::Avx2 : Kernel::Scalar;
}

} // namespace

bool kernelAvailable(Kernel kernel)
{
    static const bool avx2 = cpuSupports(Kernel::Avx2);
    static const bool avx512 = cpuSupports(Kernel::Avx512);
    switch (kernel) {
    case Kernel::Scalar:
        return true;
    case Kernel::Avx2:
        return avx2;
    case Kernel::Avx512:
        return avx512;
    }
    return false;
}

// For example, with ceiling Avx512 on a processor with only AVX2: Avx512 is unavailable, is
// lowered to Avx2, which is available and returned.
Kernel bestKernel(Kernel ceiling)
{
    Kernel best = ceiling;
    while (!kernelAvailable(best))
        best = lower(best);
    return best;
}

// Only the exact strings kernelName gives match; anything else, "?" included, gives nullopt.
std::optional<Kernel> kernelNamed(std::string_view name)
{
    for (Kernel kernel : { Kernel::Scalar, Kernel::Avx2, Kernel::Avx512 }) {
        if (name == kernelName(kernel))
            return kernel;
    }
    return std::nullopt;
}

int laneCount(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return 1;
    case Kernel::Avx2:
        return detail::kAvx2Lanes;
    case Kernel::Avx512:
        return detail::kAvx512Lanes;
    }
    return 1;
}

const char *kernelName(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Avx2:
        return "avx2";
    case Kernel::Avx512:
        return "avx512";
    }
    return "?";
}

Digest Context::digest() const
{
    Digest digest;
    // Each state word is written low byte first, in the order A, B, C, D, giving the 16 digest
    // bytes.
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t i = 0; i < 4; ++i)
            digest[4 * r + i] = std::uint8_t(m_state[r] >> (8 * i));
    }
    return digest;
}

void Engine::BufferDelete::operator()(std::byte *p) const
{
    ::operator delete[](p, kBufferAlignment);
}

Engine::Engine(Kernel kernel, std::size_t chunkBytes)
    : m_kernel(kernel)
{
    // The same fall-back as bestKernel, so an engine never keeps a kernel this processor cannot
    // run.
    while (!kernelAvailable(m_kernel))
        m_kernel = lower(m_kernel);
    m_lanes = laneCount(m_kernel);
    switch (m_kernel) {
    case Kernel::Scalar:
        m_compress = detail::compressScalar;
        break;
#if MARBETO_MD5MB_X86
    case Kernel::Avx2:
        m_compress = detail::compressAvx2;
        break;
    case Kernel::Avx512:
        m_compress = detail::compressAvx512;
        break;
#else
    default:
        m_compress = detail::compressScalar;
        break;
#endif
    }
    // Rounds up to whole blocks, never below two: 100 gives 128, 1000 gives 1024, and 0 gives 0
    // and then 128.
    m_chunkBytes = std::max((chunkBytes + kBlock - 1) / kBlock * kBlock, 2 * kBlock);
    // One aligned allocation, cut below into one buffer of m_chunkBytes per lane.
    m_buffers.reset(static_cast<std::byte *>(::operator new[](bufferBytes(), kBufferAlignment)));
    for (int i = 0; i < m_lanes; ++i)
        m_slots[std::size_t(i)].buffer = m_buffers.get() + std::size_t(i) * m_chunkBytes;
}

Engine::~Engine() = default;

Context *Engine::submit(Context &context, std::span<const std::byte> bytes, Submit flags)
{
    const bool first = (unsigned(flags) & unsigned(Submit::First)) != 0;
    const bool last = (unsigned(flags) & unsigned(Submit::Last)) != 0;
    if (first) {
        context.m_state = { detail::kInitialState[0], detail::kInitialState[1], detail::kInitialState[2],
            detail::kInitialState[3] };
        context.m_length = 0;
        context.m_partial = 0;
    }
    // Cleared on every submit. m_last lets hashUntilOneIsDone mark the context finished only after
    // its last piece.
    context.m_finished = false;
    context.m_done = false;
    context.m_last = last;
    context.m_length += bytes.size();

    // An unfinished block from the last submit is completed first, and hashed on its own: this happens
    // only where a job's pieces do not end on a block's edge.
    // (An empty piece may come without any memory behind it, and copies nothing.)
    if (context.m_partial > 0 && !bytes.empty()) {
        // For example, with 40 bytes pending and 100 new: n is 24, the block completes and is
        // compressed alone, and 76 bytes go on.
        const std::size_t n = std::min(kBlock - context.m_partial, bytes.size());
        std::memcpy(context.m_block.data() + context.m_partial, bytes.data(), n);
        context.m_partial += n;
        bytes = bytes.subspan(n);
        if (context.m_partial == kBlock) {
            const auto *block = reinterpret_cast<const std::uint8_t *>(context.m_block.data());
            detail::compressScalar(context.m_state.data(), &block, 1);
            context.m_partial = 0;
        }
    }
    // The whole blocks are hashed where they are; what is left of a block waits in the context.
    context.m_data = bytes.data();
    // These blocks are read in place, possibly during later submit or flush calls, so the span's
    // memory must outlive the lane's hashing.
    context.m_blocks = bytes.size() / kBlock;
    const std::size_t tail = bytes.size() % kBlock;
    if (tail > 0) {
        // m_partial is 0 here whenever tail is nonzero, since a pending block was either completed
        // or used up every new byte.
        std::memcpy(context.m_block.data() + context.m_partial, bytes.data() + bytes.size() - tail, tail);
        context.m_partial += tail;
    }
    context.m_blockCount = 0;
    if (last) {
        // 0x80, zeros up to 8 bytes short of a block's edge, then the length in bits, little-endian.
        const std::size_t used = context.m_partial;
        // The 0x80 byte and 8 length bytes fit after at most 55 used bytes. With 60 used, padded
        // is 128 and 59 zero bytes follow, so m_block is written up to 128 bytes.
        const std::size_t padded = used < kBlock - 8 ? kBlock : 2 * kBlock;
        std::byte *p = context.m_block.data() + used;
        *p++ = std::byte { 0x80 };
        std::memset(p, 0, padded - used - 1 - 8);
        p += padded - used - 1 - 8;
        // m_length counts every byte since the First submit.
        const std::uint64_t bits = context.m_length * 8;
        for (int i = 0; i < 8; ++i)
            p[i] = std::byte(bits >> (8 * i));
        // The padding blocks are hashed after the span's whole blocks.
        context.m_blockCount = padded / kBlock;
        context.m_partial = 0;
    }
    // Such a context takes no lane; its chain state is already current in the context.
    if (context.m_blocks == 0 && context.m_blockCount == 0) {
        // Nothing to hash yet: back at once.
        return &context;
    }

    // Takes the first empty lane; a caller must not submit while every lane holds a context.
    int lane = 0;
    while (m_lane[std::size_t(lane)])
        ++lane;
    m_lane[std::size_t(lane)] = &context;
    context.m_lane = lane;
    ++m_inUse;
    // Word r of lane i sits at r * m_lanes + i: with 8 lanes, word 2 of lane 3 is at 19.
    for (int r = 0; r < 4; ++r)
        m_state[std::size_t(r * m_lanes + lane)] = context.m_state[std::size_t(r)];
    // The kernel runs only once every lane has work and no finished context is waiting; otherwise
    // this often returns nullptr.
    if (m_done == 0 && m_inUse == m_lanes)
        hashUntilOneIsDone();
    return takeDone();
}

Context *Engine::flush()
{
    // Hashes with lanes only partly filled; nullptr when no lane holds work.
    if (m_done == 0 && !hashUntilOneIsDone())
        return nullptr;
    return takeDone();
}

// Gives back the first done context in lane order and frees its lane; any others wait for later
// calls.
Context *Engine::takeDone()
{
    if (m_done == 0)
        return nullptr;
    for (int i = 0; i < m_lanes; ++i) {
        Context *context = m_lane[std::size_t(i)];
        if (context && context->m_done) {
            m_lane[std::size_t(i)] = nullptr;
            --m_inUse;
            --m_done;
            context->m_lane = -1;
            context->m_done = false;
            return context;
        }
    }
    return nullptr;
}

bool Engine::hashUntilOneIsDone()
{
    const std::uint8_t *blocks[detail::kAvx512Lanes] {};
    // Each pass runs every busy lane for the smallest remaining count, so no lane runs past its
    // data: with 5 and 2 blocks left, 2 are hashed and the second lane ends.
    while (m_done == 0) {
        std::size_t count = SIZE_MAX;
        const std::uint8_t *anyData = nullptr;
        for (int i = 0; i < m_lanes; ++i) {
            Context *context = m_lane[std::size_t(i)];
            if (!context || context->m_done) {
                blocks[i] = nullptr;
                continue;
            }
            // Once a span is used up, the padding blocks kept in m_block follow.
            if (context->m_blocks == 0) {
                // The span is done: the blocks kept in the context come next.
                context->m_data = context->m_block.data();
                context->m_blocks = context->m_blockCount;
                context->m_blockCount = 0;
            }
            count = std::min(count, context->m_blocks);
            blocks[i] = reinterpret_cast<const std::uint8_t *>(context->m_data);
            anyData = blocks[i];
        }
        if (!anyData)
            return false;
        // A lane without work reads another lane's blocks along with it; its chain is set again before
        // it is given work.
        for (int i = 0; i < m_lanes; ++i) {
            // Idle lanes are given real data so the kernel never reads through null; what it
            // computes for them is never stored.
            if (!blocks[i])
                blocks[i] = anyData;
        }
        m_compress(m_state.data(), blocks, count);
        for (int i = 0; i < m_lanes; ++i) {
            Context *context = m_lane[std::size_t(i)];
            if (!context || context->m_done)
                continue;
            context->m_data += count * kBlock;
            context->m_blocks -= count;
            if (context->m_blocks == 0 && context->m_blockCount == 0) {
                // Copies the chain out of the interleaved state before the context is handed back.
                storeState(i, *context);
                context->m_done = true;
                context->m_finished = context->m_last;
                ++m_done;
            }
        }
    }
    return true;
}

void Engine::storeState(int lane, Context &context)
{
    for (int r = 0; r < 4; ++r)
        context.m_state[std::size_t(r)] = m_state[std::size_t(r * m_lanes + lane)];
}

void Engine::abandonAll()
{
    // Drops contexts from their lanes without saving their chains.
    for (int i = 0; i < m_lanes; ++i) {
        if (Context *context = m_lane[std::size_t(i)]) {
            context->m_lane = -1;
            context->m_done = false;
            m_lane[std::size_t(i)] = nullptr;
        }
    }
    m_inUse = 0;
    m_done = 0;
}

void Engine::run(const NextJob &next, const Finished &finished)
{
    // Lanes and sources are released however run ends, even when a callback throws.
    struct ReleaseOnExit
    {
        Engine *engine;
        ~ReleaseOnExit() { engine->releaseAll(); }
    } releaseOnExit { this };
    releaseAll();

    bool moreJobs = true;
    Context *back = nullptr;
    for (;;) {
        if (back) {
            // context.id is the slot's index, set when the job was taken.
            Slot &slot = m_slots[std::size_t(back->id)];
            back = nullptr;
            if (slot.context.finished())
                endJob(slot, JobResult { slot.context.digest(), 0 }, finished);
            else
                back = feed(slot, finished);
            continue;
        }
        // A new job is taken only while a lane is free and `next` has not run out.
        if (moreJobs && m_inUse < m_lanes) {
            Slot *free = nullptr;
            for (int i = 0; i < m_lanes && !free; ++i) {
                if (!m_slots[std::size_t(i)].active)
                    free = &m_slots[std::size_t(i)];
            }
            if (free) {
                std::optional<Job> job = next();
                if (!job) {
                    moreJobs = false;
                    continue;
                }
                free->active = true;
                free->id = job->id;
                free->source = std::move(job->source);
                free->context.id = std::uint64_t(free - m_slots.data());
                free->context.m_length = 0;
                free->context.m_partial = 0;
                free->context.m_finished = false;
                // A job without a source ends at once with -EINVAL and an empty digest.
                if (!free->source) {
                    endJob(*free, JobResult { {}, -EINVAL }, finished);
                    continue;
                }
                back = feed(*free, finished);
                continue;
            }
        }
        // No job can be added, so lanes are hashed partly filled; nullptr means nothing is in
        // flight and run ends.
        back = flush();
        if (!back)
            return;
    }
}

// Reads the slot's next bytes and submits them; what the engine hands back, if anything.
Context *Engine::feed(Slot &slot, const Finished &finished)
{
    Context &context = slot.context;
    // First only for a context with nothing hashed or pending yet.
    const Submit first = context.m_length == 0 && context.m_partial == 0 ? Submit::First : Submit::Update;
    // Bytes the source already holds are hashed where they are.
    std::span<const std::byte> bytes = slot.source->lend();
    if (bytes.empty()) {
        const std::ptrdiff_t got = slot.source->read(slot.buffer, m_chunkBytes);
        if (got < 0 || std::size_t(got) > m_chunkBytes) {
            // A source claiming more than it was given room for is broken, not finished.
            const int error = got < 0 ? int(std::max<std::ptrdiff_t>(got, INT_MIN)) : -EIO;
            endJob(slot, JobResult { {}, error }, finished);
            return nullptr;
        }
        // A read of 0 ends the input: an empty last piece pads and finishes the chain.
        if (got == 0)
            return submit(context, {}, Submit(unsigned(first) | unsigned(Submit::Last)));
        bytes = { slot.buffer, std::size_t(got) };
    }
    return submit(context, bytes, first);
}

void Engine::endJob(Slot &slot, const JobResult &result, const Finished &finished)
{
    // The source is moved out and the slot freed before the callback, which gets the source back
    // and may let the slot be reused.
    std::unique_ptr<Source> source = std::move(slot.source);
    slot.active = false;
    finished(slot.id, result, std::move(source));
}

void Engine::releaseAll()
{
    abandonAll();
    for (int i = 0; i < m_lanes; ++i) {
        m_slots[std::size_t(i)].source.reset();
        m_slots[std::size_t(i)].active = false;
    }
}

} // namespace md5mb
