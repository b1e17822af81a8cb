#pragma once

// The compression kernels behind md5mb::Engine. Each one lives in its own file, built for its own
// instruction set, and is only called once the processor has been found to support it.

#include <cstddef>
#include <cstdint>

namespace md5mb::detail {

inline constexpr int kAvx2Lanes = 8;
inline constexpr int kAvx512Lanes = 16;

// Each advances every lane's chain by `count` 64-byte blocks, lane i reading them from blocks[i]
// onwards. `state` holds A, B, C and D of all lanes: four rows of one word per lane.
void compressScalar(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count);
#if MARBETO_MD5MB_X86
void compressAvx2(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count);
void compressAvx512(std::uint32_t *state, const std::uint8_t *const *blocks, std::size_t count);
#endif

} // namespace md5mb::detail
