// Eight chains side by side, one per 32-bit lane of the AVX2 registers. Built with -mavx2; the engine
// calls it only after checking the processor. Nothing from the standard library is used here, so no
// shared inline function gets an AVX2 body from this file.

#include "Kernels.h"
#include "Md5Rounds.h"

#include <immintrin.h>

namespace md5mb::detail {
namespace {

struct Avx2Ops
{
    using V = __m256i;
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V broadcast(const std::uint32_t *p) { return _mm256_set1_epi32(int(*p)); }
    static void keepWhole(V &x) { __asm__("" : "+x"(x)); }
    template <int S> static V rotl(V x)
    {
        return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
    }
    template <int Round> static V mix(V x, V b, V c, V d)
    {
        if constexpr (Round == 0) {
            return add(x, _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d))));
        } else if constexpr (Round == 1) {
            // (c & ~d) does not wait for b; the halves share no bits, so adding them is or-ing them.
            return add(add(x, _mm256_andnot_si256(d, c)), _mm256_and_si256(b, d));
        } else if constexpr (Round == 2) {
            return add(x, _mm256_xor_si256(b, _mm256_xor_si256(c, d)));
        } else {
            const V notD = _mm256_xor_si256(d, _mm256_set1_epi32(-1));
            return add(x, _mm256_xor_si256(c, _mm256_or_si256(b, notD)));
        }
    }
};

// Words 4q..4q+3 of lanes 0..7 into x[4q..4q+3], one word of every lane per register: each register
// starts as lane i's four words beside lane i + 4's, and a 4x4 transpose in each half does the rest.
[[gnu::always_inline]] inline void loadQuarter(__m256i *x, const std::uint8_t *const *p, int q)
{
    __m256i t[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p[i] + 16 * q));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p[i + 4] + 16 * q));
        t[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    const __m256i a = _mm256_unpacklo_epi32(t[0], t[1]);
    const __m256i b = _mm256_unpackhi_epi32(t[0], t[1]);
    const __m256i c = _mm256_unpacklo_epi32(t[2], t[3]);
    const __m256i d = _mm256_unpackhi_epi32(t[2], t[3]);
    x[4 * q + 0] = _mm256_unpacklo_epi64(a, c);
    x[4 * q + 1] = _mm256_unpackhi_epi64(a, c);
    x[4 * q + 2] = _mm256_unpacklo_epi64(b, d);
    x[4 * q + 3] = _mm256_unpackhi_epi64(b, d);
}

} // namespace

void compressAvx2(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count)
{
    // Hidden from the optimiser so that each constant stays a broadcast from memory.
    const std::uint32_t *sine = kSine;
    __asm__("" : "+r"(sine));
    const std::uint8_t *p[kAvx2Lanes];
#pragma GCC unroll 8
    for (int i = 0; i < kAvx2Lanes; ++i)
        p[i] = blocks[i];
    __m256i v[4];
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        v[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(state + r * kAvx2Lanes));
    for (std::size_t n = 0; n < count; ++n) {
        __m256i x[16];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q)
            loadQuarter(x, p, q);
        md5Block<Avx2Ops>(v, x, sine);
#pragma GCC unroll 8
        for (int i = 0; i < kAvx2Lanes; ++i)
            p[i] += 64;
    }
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(state + r * kAvx2Lanes), v[r]);
}

} // namespace md5mb::detail
