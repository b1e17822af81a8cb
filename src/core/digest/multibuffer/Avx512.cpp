// Sixteen chains side by side, one per 32-bit lane of the AVX-512 registers, with the round functions as
// single ternary-logic instructions and rotations as single instructions. Built with -mavx512f
// -mavx512bw -mavx512vl; the engine calls it only after checking the processor. Nothing from the
// standard library is used here, so no shared inline function gets an AVX-512 body from this file.

#include "Kernels.h"
#include "Md5Rounds.h"

// GCC 12 takes the deliberately undefined start value inside several AVX-512 intrinsics for a real
// uninitialised read; the warning is silenced for the intrinsics' own lines only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace md5mb::detail {
namespace {

struct Avx512Ops
{
    using V = __m512i;
    static V add(V a, V b) { return _mm512_add_epi32(a, b); }
    static V broadcast(const std::uint32_t *p) { return _mm512_set1_epi32(int(*p)); }
    static void keepWhole(V &x) { __asm__("" : "+v"(x)); }
    template <int S> static V rotl(V x) { return _mm512_rol_epi32(x, S); }
    template <int Round> static V mix(V x, V b, V c, V d)
    {
        return add(x, _mm512_ternarylogic_epi32(b, c, d, roundTable(Round)));
    }
};

// The 16 words of lanes 0..15, one word of every lane per register: a 16x16 transpose of 32-bit
// elements, pairs of words, then quarters within each 128-bit part, then the 128-bit parts themselves.
[[gnu::always_inline]] inline void loadBlocks(__m512i *x, const std::uint8_t *const *p)
{
    __m512i r[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        r[i] = _mm512_loadu_si512(p[i]);

    __m512i t[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm512_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    // u[4g + j]: in 128-bit part q, word 4q + j of lanes 4g .. 4g + 3.
    __m512i u[16];
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
        u[4 * g + 0] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
        u[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
        u[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
        u[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const __m512i a = _mm512_shuffle_i32x4(u[j], u[4 + j], 0x44);
        const __m512i b = _mm512_shuffle_i32x4(u[j], u[4 + j], 0xee);
        const __m512i c = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0x44);
        const __m512i d = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0xee);
        x[j] = _mm512_shuffle_i32x4(a, c, 0x88);
        x[4 + j] = _mm512_shuffle_i32x4(a, c, 0xdd);
        x[8 + j] = _mm512_shuffle_i32x4(b, d, 0x88);
        x[12 + j] = _mm512_shuffle_i32x4(b, d, 0xdd);
    }
}

} // namespace

void compressAvx512(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count)
{
    // Hidden from the optimiser so that each constant stays a broadcast from memory.
    const std::uint32_t *sine = kSine;
    __asm__("" : "+r"(sine));
    const std::uint8_t *p[kAvx512Lanes];
#pragma GCC unroll 16
    for (int i = 0; i < kAvx512Lanes; ++i)
        p[i] = blocks[i];
    __m512i v[4];
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        v[r] = _mm512_loadu_si512(state + r * kAvx512Lanes);
    for (std::size_t n = 0; n < count; ++n) {
        __m512i x[16];
        loadBlocks(x, p);
        md5Block<Avx512Ops>(v, x, sine);
#pragma GCC unroll 16
        for (int i = 0; i < kAvx512Lanes; ++i)
            p[i] += 64;
    }
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        _mm512_storeu_si512(state + r * kAvx512Lanes, v[r]);
}

} // namespace md5mb::detail
