// Kernels for x86 processors with SSE2, which every x86-64 one has, and every one that
// runs a current 32-bit Windows: a stretch as four vectors of 16 bytes. Bits are
// counted with POPCNT where the processor has it, in plain arithmetic where not.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "target_region.h"
#include "x86_features.h"

VELMORA_TARGET_REGION("sse2")
namespace sse2_stretch {

inline constexpr std::size_t kLaneBytes = 64;

// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

struct Lane {
  __m128i vectors[4];
};

// A flag is a byte of all ones.
using Flags = Lane;

inline Lane Load(const char* bytes) {
  Lane lane;
  for (int i = 0; i < 4; ++i) {
    lane.vectors[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes) + i);
  }
  return lane;
}

inline Flags Equal(const Lane& lane, char byte) {
  Flags flags;
  for (int i = 0; i < 4; ++i) {
    flags.vectors[i] = _mm_cmpeq_epi8(lane.vectors[i], _mm_set1_epi8(byte));
  }
  return flags;
}

// The bytes from `low` to `high` (below 0x80) in two instructions: adding 0x7F - high
// takes them to the top of the signed bytes, from 0x7F - (high - low) to 0x7F, and every
// other byte below them or past 0x7F, to the negative ones, or round to below them.
inline Flags InRange(const Lane& lane, char low, char high) {
  const __m128i toTop = _mm_set1_epi8(static_cast<char>(0x7F - high));
  const __m128i belowRange = _mm_set1_epi8(static_cast<char>(0x7E - (high - low)));
  Flags flags;
  for (int i = 0; i < 4; ++i) {
    flags.vectors[i] = _mm_cmpgt_epi8(_mm_add_epi8(lane.vectors[i], toTop), belowRange);
  }
  return flags;
}

inline Flags operator|(const Flags& a, const Flags& b) {
  Flags flags;
  for (int i = 0; i < 4; ++i) flags.vectors[i] = _mm_or_si128(a.vectors[i], b.vectors[i]);
  return flags;
}

// Each byte the lesser of the two, unsigned.
inline Lane Least(const Lane& a, const Lane& b) {
  Lane least;
  for (int i = 0; i < 4; ++i) least.vectors[i] = _mm_min_epu8(a.vectors[i], b.vectors[i]);
  return least;
}

inline std::uint64_t Bits(const Flags& flags) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(flags.vectors[i]))}
            << (16 * i);
  }
  return bits;
}

// Eight counts below 10 written as the block loop's own writes them, in two vectors: a
// count is 10 or more where adding 6 to it sets a bit above its low four; each below is
// added to the text of 0, its figure the low byte.
inline char* WriteEightCounts(const std::int32_t* counts, const TextAfterCount& after, char* into) {
  if (after.size != 3) return nullptr;
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts) + 1);
  const __m128i six = _mm_set1_epi32(6);
  const __m128i aboveFour = _mm_and_si128(
      _mm_or_si128(_mm_add_epi32(low, six), _mm_add_epi32(high, six)), _mm_set1_epi32(~15));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(aboveFour, _mm_setzero_si128())) != 0xFFFF) {
    return nullptr;
  }
  const char text[4] = {'0', after.bytes[0], after.bytes[1], after.bytes[2]};
  std::int32_t zero;
  std::memcpy(&zero, text, sizeof zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(into), _mm_add_epi32(low, _mm_set1_epi32(zero)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(into) + 1, _mm_add_epi32(high, _mm_set1_epi32(zero)));
  return into + 32;
}

}  // namespace sse2_stretch

namespace sse2 {

using namespace sse2_stretch;
// Chosen over the block loop's own of the same name.
using sse2_stretch::WriteEightCounts;

// Without POPCNT, bits are counted in plain arithmetic, and a stretch's counts listed by
// the block loop's way for that.
inline std::size_t BitsSet(std::uint64_t bits) { return stretch_rules::BitsSetInArithmetic(bits); }
[[gnu::always_inline]] inline std::uint64_t ListCounts(stretch_rules::Mask significant,
                                                       stretch_rules::Mask ends,
                                                       std::int32_t* counts);

#include "block_loop.h"

[[gnu::always_inline]] inline std::uint64_t ListCounts(Mask significant, Mask ends,
                                                       std::int32_t* counts) {
  return ListCountsByRunningCount(significant, ends, counts);
}

}  // namespace sse2
VELMORA_TARGET_REGION_END

VELMORA_TARGET_REGION("sse2,popcnt")
namespace sse2_popcnt {

using namespace sse2_stretch;
// Chosen over the block loop's own of the same name.
using sse2_stretch::WriteEightCounts;

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(__builtin_popcountll(bits));
}

#include "block_loop.h"

}  // namespace sse2_popcnt
VELMORA_TARGET_REGION_END

namespace sse2 {

inline bool RunsHere() { return x86::ProcessorFeatures().sse2; }

}  // namespace sse2

namespace sse2_popcnt {

inline bool RunsHere() { return sse2::RunsHere() && x86::ProcessorFeatures().popcnt; }

}  // namespace sse2_popcnt
