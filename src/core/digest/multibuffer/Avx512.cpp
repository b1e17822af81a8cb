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

// The 16x16 transpose that turns one block of each lane into one word of every lane per register, in
// eight pieces of eight instructions, so that the next block's pieces can run among the current
// block's steps: the steps wait on one another and leave the vector ports room, which the transpose
// would otherwise keep to itself between blocks. Pieces 0..3 (H = P / 2, G = P % 2) take words
// 8H..8H+7 of lanes 8G..8G+3, with those of lanes 8G+4..8G+7 inserted above them from memory (an insert
// runs on either port, a shuffle on one only), and transpose 4x4 within each 128-bit part: in part q,
// u[4P + j] holds word 8H + 4(q & 1) + j of lanes 8G + 4(q / 2) onwards. Pieces 4..7 put the parts of
// G = 0 and G = 1 side by side in out.
template <int P>
[[gnu::always_inline]] inline void transposePiece(
    const std::uint8_t *const *p, std::size_t off, __m512i *u, __m512i *out)
{
    if constexpr (P < 4) {
        constexpr int h = P / 2, g = P % 2;
        __m512i r[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            const auto *low = reinterpret_cast<const __m256i *>(p[8 * g + i] + off + 32 * h);
            const auto *high = reinterpret_cast<const __m256i *>(p[8 * g + 4 + i] + off + 32 * h);
            r[i] = _mm512_inserti64x4(
                _mm512_castsi256_si512(_mm256_loadu_si256(low)), _mm256_loadu_si256(high), 1);
        }
        const __m512i t0 = _mm512_unpacklo_epi32(r[0], r[1]);
        const __m512i t1 = _mm512_unpackhi_epi32(r[0], r[1]);
        const __m512i t2 = _mm512_unpacklo_epi32(r[2], r[3]);
        const __m512i t3 = _mm512_unpackhi_epi32(r[2], r[3]);
        u[4 * P + 0] = _mm512_unpacklo_epi64(t0, t2);
        u[4 * P + 1] = _mm512_unpackhi_epi64(t0, t2);
        u[4 * P + 2] = _mm512_unpacklo_epi64(t1, t3);
        u[4 * P + 3] = _mm512_unpackhi_epi64(t1, t3);
    } else {
        constexpr int h = (P - 4) / 2, j0 = 2 * (P % 2);
#pragma GCC unroll 2
        for (int j = j0; j < j0 + 2; ++j) {
            out[8 * h + j] = _mm512_shuffle_i32x4(u[8 * h + j], u[8 * h + 4 + j], 0x88);
            out[8 * h + 4 + j] = _mm512_shuffle_i32x4(u[8 * h + j], u[8 * h + 4 + j], 0xdd);
        }
    }
}

template <int First, int... I>
[[gnu::always_inline]] inline void steps(
    __m512i *v, const __m512i *x, const std::uint32_t *sine, std::integer_sequence<int, I...>)
{
    (md5Step<Avx512Ops, First + I>(v, x, sine), ...);
}

// One block's 64 steps on the words in x, with a piece of the transpose of the block at p[i] + off into
// next after every eight of them.
template <int... P>
[[gnu::always_inline]] inline void blockAndTranspose(__m512i *v, const __m512i *x, const std::uint32_t *sine,
    const std::uint8_t *const *p, std::size_t off, __m512i *u, __m512i *next,
    std::integer_sequence<int, P...>)
{
    const __m512i saved[4] = { v[0], v[1], v[2], v[3] };
    ((steps<8 * P>(v, x, sine, std::make_integer_sequence<int, 8> {}), transposePiece<P>(p, off, u, next)),
        ...);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        v[i] = _mm512_add_epi32(v[i], saved[i]);
}

template <int... P>
[[gnu::always_inline]] inline void transpose(
    const std::uint8_t *const *p, std::size_t off, __m512i *u, __m512i *out, std::integer_sequence<int, P...>)
{
    (transposePiece<P>(p, off, u, out), ...);
}

} // namespace

void compressAvx512(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count)
{
    if (count == 0)
        return;
    const std::uint8_t *p[kAvx512Lanes];
#pragma GCC unroll 16
    for (int i = 0; i < kAvx512Lanes; ++i)
        p[i] = blocks[i];
    __m512i v[4];
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        v[r] = _mm512_loadu_si512(state + r * kAvx512Lanes);
    // The words of the block being compressed and of the next one, read by the steps from memory, which
    // leaves the registers to the transpose.
    __m512i words[2][16];
    __m512i u[16];
    transpose(p, 0, u, words[0], std::make_integer_sequence<int, 8> {});
    const std::size_t last = (count - 1) * 64;
    for (std::size_t n = 0, off = 0; n < count; ++n, off += 64) {
        // Hidden from the optimiser in every block, so that each constant stays a broadcast from
        // memory rather than 64 whole registers spilled to the stack once.
        const std::uint32_t *sine = kSine;
        __asm__("" : "+r"(sine));
        // The last block transposes itself again rather than read past the end of the lanes.
        const std::size_t nextOff = off == last ? off : off + 64;
        blockAndTranspose(
            v, words[n % 2], sine, p, nextOff, u, words[(n + 1) % 2], std::make_integer_sequence<int, 8> {});
    }
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        _mm512_storeu_si512(state + r * kAvx512Lanes, v[r]);
}

} // namespace md5mb::detail
