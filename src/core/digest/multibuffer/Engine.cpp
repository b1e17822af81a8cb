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
constexpr std::align_val_t kBufferAlignment { 64 };

#if MARBETO_MD5MB_X86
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
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return found;
    // The registers must also be saved by the system across switches (XCR0).
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const bool ymm = (low & 0x6) == 0x6;
    const bool zmm = ymm && (low & 0xe0) == 0xe0;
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
    return kernel == Kernel::Scalar;
#endif
}

// The next kernel down, for when the one asked for cannot run here.
Kernel lower(Kernel kernel)
{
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

Kernel bestKernel(Kernel ceiling)
{
    Kernel best = ceiling;
    while (!kernelAvailable(best))
        best = lower(best);
    return best;
}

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

struct Engine::Lane
{
    bool active = false;
    bool padded = false; // the stream has ended and its last blocks, padding included, are in the buffer
    std::uint64_t id = 0;
    std::unique_ptr<Source> source;
    std::byte *buffer = nullptr;
    // Where the lane's bytes are: its buffer, or memory the source lent it.
    const std::byte *data = nullptr;
    std::size_t begin = 0; // the bytes not yet compressed are data[begin, end)
    std::size_t end = 0;
    std::uint64_t length = 0; // bytes read so far
};

void Engine::BufferDelete::operator()(std::byte *p) const
{
    ::operator delete[](p, kBufferAlignment);
}

Engine::Engine(Kernel kernel, std::size_t chunkBytes)
    : m_kernel(kernel)
{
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
    m_chunkBytes = std::max((chunkBytes + kBlock - 1) / kBlock * kBlock, 2 * kBlock);
    m_buffers.reset(static_cast<std::byte *>(::operator new[](bufferBytes(), kBufferAlignment)));
    m_laneState.reset(new Lane[std::size_t(m_lanes)]);
    for (int i = 0; i < m_lanes; ++i) {
        m_laneState[i].buffer = m_buffers.get() + std::size_t(i) * m_chunkBytes;
        m_laneState[i].data = m_laneState[i].buffer;
    }
}

Engine::~Engine() = default;

void Engine::run(const NextJob &next, const Finished &finished)
{
    struct ReleaseOnExit
    {
        Engine *engine;
        ~ReleaseOnExit() { engine->releaseAll(); }
    } releaseOnExit { this };
    releaseAll();

    bool moreJobs = true;
    const std::uint8_t *blocks[detail::kAvx512Lanes] {};
    for (;;) {
        std::size_t count = SIZE_MAX;
        const std::uint8_t *anyData = nullptr;
        for (int i = 0; i < m_lanes; ++i) {
            Lane &lane = m_laneState[i];
            if (!prepare(lane, i, next, finished, moreJobs))
                continue;
            count = std::min(count, (lane.end - lane.begin) / kBlock);
            blocks[i] = reinterpret_cast<const std::uint8_t *>(lane.data + lane.begin);
            anyData = blocks[i];
        }
        if (!anyData)
            return;
        // A lane without a job reads another lane's blocks along with it; its chain is reset before
        // it is given a job.
        for (int i = 0; i < m_lanes; ++i) {
            if (!m_laneState[i].active)
                blocks[i] = anyData;
        }
        m_compress(m_state.data(), blocks, count);
        for (int i = 0; i < m_lanes; ++i) {
            if (m_laneState[i].active)
                m_laneState[i].begin += count * kBlock;
        }
    }
}

// Brings the lane to at least one whole block to compress, ending its job and taking the next one as
// many times as that takes. False when the lane has no job and there are no more.
bool Engine::prepare(Lane &lane, int index, const NextJob &next, const Finished &finished, bool &moreJobs)
{
    for (;;) {
        if (!lane.active) {
            if (!moreJobs)
                return false;
            std::optional<Job> job = next();
            if (!job) {
                moreJobs = false;
                return false;
            }
            startJob(lane, index, std::move(*job));
            continue;
        }
        if (lane.end - lane.begin >= kBlock)
            return true;
        if (lane.padded) {
            endJob(lane, lane.id, JobResult { digestOf(index), 0 }, finished);
            continue;
        }
        if (!lane.source) {
            endJob(lane, lane.id, JobResult { {}, -EINVAL }, finished);
            continue;
        }

        // The partial block left over goes to the front; the next read lands right behind it.
        const std::size_t tail = lane.end - lane.begin;
        std::memmove(lane.buffer, lane.data + lane.begin, tail);
        lane.data = lane.buffer;
        lane.begin = 0;
        lane.end = tail;
        if (tail == 0) {
            // Bytes the source already holds are compressed where they are.
            const std::span<const std::byte> lent = lane.source->lend();
            if (lent.size() >= kBlock) {
                lane.data = lent.data();
                lane.end = lent.size();
                lane.length += lent.size();
                continue;
            }
            if (!lent.empty()) {
                std::memcpy(lane.buffer, lent.data(), lent.size());
                lane.end = lent.size();
                lane.length += lent.size();
                continue;
            }
        }
        const std::size_t room = m_chunkBytes - tail;
        const std::ptrdiff_t got = lane.source->read(lane.buffer + tail, room);
        if (got < 0 || std::size_t(got) > room) {
            // A source claiming more than it was given room for is broken, not finished.
            const int error = got < 0 ? int(std::max<std::ptrdiff_t>(got, INT_MIN)) : -EIO;
            endJob(lane, lane.id, JobResult { {}, error }, finished);
            continue;
        }
        if (got > 0) {
            lane.end += std::size_t(got);
            lane.length += std::uint64_t(got);
            continue;
        }

        // End of stream: 0x80, zeros up to 8 bytes short of a block boundary, then the length in bits,
        // little-endian. The buffer holds at least two blocks, so this always fits behind the tail.
        const std::size_t padded = tail < kBlock - 8 ? kBlock : 2 * kBlock;
        std::byte *p = lane.buffer + tail;
        *p++ = std::byte { 0x80 };
        std::memset(p, 0, padded - tail - 1 - 8);
        p += padded - tail - 1 - 8;
        const std::uint64_t bits = lane.length * 8;
        for (int i = 0; i < 8; ++i)
            p[i] = std::byte(bits >> (8 * i));
        lane.end = padded;
        lane.padded = true;
    }
}

void Engine::startJob(Lane &lane, int index, Job job)
{
    lane.active = true;
    lane.padded = false;
    lane.id = job.id;
    lane.source = std::move(job.source);
    lane.data = lane.buffer;
    lane.begin = lane.end = 0;
    lane.length = 0;
    for (int r = 0; r < 4; ++r)
        m_state[std::size_t(r * m_lanes + index)] = detail::kInitialState[r];
}

void Engine::endJob(Lane &lane, std::uint64_t id, const JobResult &result, const Finished &finished)
{
    std::unique_ptr<Source> source = std::move(lane.source);
    lane.active = false;
    lane.padded = false;
    finished(id, result, std::move(source));
}

Digest Engine::digestOf(int index) const
{
    Digest digest;
    for (int r = 0; r < 4; ++r) {
        const std::uint32_t word = m_state[std::size_t(r * m_lanes + index)];
        for (int i = 0; i < 4; ++i)
            digest[std::size_t(4 * r + i)] = std::uint8_t(word >> (8 * i));
    }
    return digest;
}

void Engine::releaseAll()
{
    for (int i = 0; i < m_lanes; ++i) {
        Lane &lane = m_laneState[i];
        lane.source.reset();
        lane.active = false;
        lane.padded = false;
        lane.data = lane.buffer;
        lane.begin = lane.end = 0;
    }
}

} // namespace md5mb
