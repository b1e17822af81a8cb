#pragma once

// The 64 steps of MD5 (RFC 1321, 3.4), written once for any word type: each kernel supplies an `Ops`
// with its additions, rotations and round functions. Only templates and constants live here, so that a
// kernel built for AVX-512 never lends the others an out-of-line copy of its code.

#include <cstdint>
#include <utility>

namespace md5mb::detail {

inline constexpr std::uint32_t kInitialState[4] = { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };

// floor(abs(sin(i + 1)) * 2^32)
inline constexpr std::uint32_t kSine[64]
    = { 0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
          0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
          0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
          0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
          0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
          0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
          0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
          0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };

inline constexpr int kShift[4][4]
    = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

// Which message word step i adds.
consteval int messageWord(int i)
{
    switch (i / 16) {
    case 0:
        return i;
    case 1:
        return (1 + 5 * i) % 16;
    case 2:
        return (5 + 3 * i) % 16;
    default:
        return (7 * i) % 16;
    }
}

// Step i: a = b + ((a + round(b, c, d) + X[k] + T[i]) <<< s), with the roles of the four words turning
// one place each step. Ops::mix<round>(x, b, c, d) returns x + round(b, c, d).
template <typename Ops, int I>
[[gnu::always_inline]] inline void md5Step(
    typename Ops::V *v, const typename Ops::V *x, const std::uint32_t *sine)
{
    using V = typename Ops::V;
    V &a = v[(64 - I) % 4];
    const V b = v[(65 - I) % 4];
    const V c = v[(66 - I) % 4];
    const V d = v[(67 - I) % 4];
    // a and the message word are ready long before b, so they are summed first, off the critical path;
    // the compiler would otherwise move the constant next to the round function, onto that path.
    V early = Ops::add(a, Ops::add(x[messageWord(I)], Ops::broadcast(sine + I)));
    Ops::keepWhole(early);
    const V mixed = Ops::template mix<I / 16>(early, b, c, d);
    a = Ops::add(b, Ops::template rotl<kShift[I / 16][I % 4]>(mixed));
}

template <typename Ops, int... I>
[[gnu::always_inline]] inline void md5Steps(
    typename Ops::V *v, const typename Ops::V *x, const std::uint32_t *sine, std::integer_sequence<int, I...>)
{
    (md5Step<Ops, I>(v, x, sine), ...);
}

// One block: x holds its 16 little-endian words; v holds A, B, C, D and is advanced in place. sine is
// kSine, passed so that the constants are read from memory (a broadcast operand) rather than built in
// registers one by one.
template <typename Ops>
[[gnu::always_inline]] inline void md5Block(
    typename Ops::V *v, const typename Ops::V *x, const std::uint32_t *sine)
{
    using V = typename Ops::V;
    const V saved[4] = { v[0], v[1], v[2], v[3] };
    md5Steps<Ops>(v, x, sine, std::make_integer_sequence<int, 64> {});
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        v[i] = Ops::add(v[i], saved[i]);
}

// The round functions as truth tables over (b, c, d), for instructions that take one (bit 2 is b).
consteval int roundTable(int round)
{
    constexpr int b = 0xf0, c = 0xcc, d = 0xaa;
    switch (round) {
    case 0:
        return ((b & c) | (~b & d)) & 0xff;
    case 1:
        return ((b & d) | (c & ~d)) & 0xff;
    case 2:
        return (b ^ c ^ d) & 0xff;
    default:
        return (c ^ (b | ~d)) & 0xff;
    }
}

} // namespace md5mb::detail
