// The kernel for x86 processors with AVX2 (and BMI and POPCNT, which all of them have): a
// stretch as two vectors of 32 bytes.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "target_region.h"
#include "x86_features.h"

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

// Whitespace in two instructions: each byte's low four bits pick from a table the one
// whitespace byte with those low bits (a space for 0, tab to carriage return for 9 to 13,
// 0 for the rest), and a byte is whitespace where it equals what it picked. A byte of 0
// picks a space, and one with its top bit set picks 0 (the shuffle's rule): neither is
// taken for whitespace.
inline Flags Whitespace(const Lane& lane) {
  const __m256i table =
      _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0, ' ', 0, 0,
                       0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
  Flags flags;
  for (int i = 0; i < 2; ++i) {
    flags.vectors[i] =
        _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, lane.vectors[i]), lane.vectors[i]);
  }
  return flags;
}

inline Flags operator|(const Flags& a, const Flags& b) {
  return {_mm256_or_si256(a.vectors[0], b.vectors[0]), _mm256_or_si256(a.vectors[1], b.vectors[1])};
}

// Each byte the lesser of the two, unsigned.
inline Lane Least(const Lane& a, const Lane& b) {
  return {_mm256_min_epu8(a.vectors[0], b.vectors[0]), _mm256_min_epu8(a.vectors[1], b.vectors[1])};
}

inline std::uint64_t Bits(const Flags& flags) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags.vectors[0]))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags.vectors[1]))} << 32;
}

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(__builtin_popcountll(bits));
}

// Eight counts below 10 written as the block loop's own writes them, in one vector: a
// count is 10 or more where adding 6 to it sets a bit above its low four; each below is
// added to the text of 0, its figure the low byte.
inline char* WriteEightCounts(const std::int32_t* counts, const TextAfterCount& after, char* into) {
  if (after.size != 3) return nullptr;
  const __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts));
  if (!_mm256_testz_si256(_mm256_add_epi32(count, _mm256_set1_epi32(6)), _mm256_set1_epi32(~15))) {
    return nullptr;
  }
  const char text[4] = {'0', after.bytes[0], after.bytes[1], after.bytes[2]};
  std::int32_t zero;
  std::memcpy(&zero, text, sizeof zero);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(into),
                      _mm256_add_epi32(count, _mm256_set1_epi32(zero)));
  return into + 32;
}

}  // namespace avx2_stretch

namespace avx2 {

using namespace avx2_stretch;
// Chosen over the block loop's own of the same name.
using avx2_stretch::Whitespace;
using avx2_stretch::WriteEightCounts;
// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

#include "block_loop.h"

}  // namespace avx2
VELMORA_TARGET_REGION_END

namespace avx2 {

inline bool RunsHere() {
  const x86::Features& has = x86::ProcessorFeatures();
  return has.avx2 && has.bmi && has.popcnt;
}

}  // namespace avx2
