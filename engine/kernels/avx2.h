// The kernel for x86 processors with AVX2 (and BMI and POPCNT, which all of them have): a
// stretch as two vectors of 32 bytes.
#pragma once

#include <immintrin.h>

#include <bit>

#include "target_region.h"

VELMORA_TARGET_REGION("avx2,bmi,popcnt")
namespace avx2_stretch {

inline constexpr std::size_t kLaneBytes = 64;

struct Lane {
  __m256i vectors[2];
};

// A flag is a byte of all ones.
using Flags = Lane;

inline Lane Load(const char* bytes) {
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes) + 1)};
}

inline Flags Equal(const Lane& lane, char byte) {
  const __m256i bytes = _mm256_set1_epi8(byte);
  return {_mm256_cmpeq_epi8(lane.vectors[0], bytes), _mm256_cmpeq_epi8(lane.vectors[1], bytes)};
}

// The bytes from `low` to `high` are those at most `high - low` above `low`, unsigned.
inline Flags InRange(const Lane& lane, char low, char high) {
  Flags flags;
  for (int i = 0; i < 2; ++i) {
    const __m256i aboveLow = _mm256_sub_epi8(lane.vectors[i], _mm256_set1_epi8(low));
    flags.vectors[i] = _mm256_cmpeq_epi8(
        _mm256_min_epu8(aboveLow, _mm256_set1_epi8(static_cast<char>(high - low))), aboveLow);
  }
  return flags;
}

inline Flags operator|(const Flags& a, const Flags& b) {
  return {_mm256_or_si256(a.vectors[0], b.vectors[0]), _mm256_or_si256(a.vectors[1], b.vectors[1])};
}

inline std::uint64_t Bits(const Flags& flags) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags.vectors[0]))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags.vectors[1]))} << 32;
}

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(__builtin_popcountll(bits));
}

}  // namespace avx2_stretch

namespace avx2 {

using namespace avx2_stretch;
// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

#include "block_loop.h"

}  // namespace avx2
VELMORA_TARGET_REGION_END

namespace avx2 {

inline bool RunsHere() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

}  // namespace avx2
