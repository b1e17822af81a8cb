// One chain at a time, in plain C++: the path for processors without AVX2.

#include "Kernels.h"
#include "Md5Rounds.h"

#include <bit>
#include <cstring>

namespace md5mb::detail {
namespace {

// The operations md5Block needs, on one 32-bit word each, so each step advances a single chain.
struct ScalarOps
{
    using V = std::uint32_t;
    static V add(V a, V b) { return a + b; }
    static V broadcast(const std::uint32_t *p) { return *p; }
    // The empty asm leaves x opaque, so a + X[k] + T[i] stays one finished sum and is not split
    // apart and reordered around the round function.
    static void keepWhole(V &x) { __asm__("" : "+r"(x)); }
    template <int S> static V rotl(V x) { return std::rotl(x, S); }
    template <int Round> static V mix(V x, V b, V c, V d)
    {
        // d ^ (b & (c ^ d)) takes c where b has a 1 bit and d where it has a 0 bit, the same as (b
        // & c) | (~b & d) with one operation fewer.
        if constexpr (Round == 0)
            return x + (d ^ (b & (c ^ d)));
        else if constexpr (Round == 1)
            return x + (c & ~d) + (b & d); // the two halves share no bits, so + is |
        else if constexpr (Round == 2)
            return x + (b ^ c ^ d);
        else
            return x + (c ^ (b | ~d));
    }
};

std::uint32_t loadLittleEndian(const std::uint8_t *p)
{
    // Bytes 01 02 03 04 give 0x04030201, whatever the processor's own byte order.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

} // namespace

// Reads only blocks[0], as one lane, and walks count blocks 64 bytes apart from there; the chain
// stays in locals and state is written back once, at the end.
void compressScalar(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count)
{
    std::uint32_t v[4] = { state[0], state[1], state[2], state[3] };
    const std::uint8_t *p = blocks[0];
    for (std::size_t n = 0; n < count; ++n, p += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = loadLittleEndian(p + 4 * i);
        md5Block<ScalarOps>(v, x, kSine);
    }
    std::memcpy(state, v, sizeof v);
}

} // namespace md5mb::detail
