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

// Each byte xor-ed with `byte`: 0 where they are equal.
inline Lane Toggled(const Lane& lane, char byte) {
  Lane toggled;
  for (int i = 0; i < 4; ++i) {
    toggled.vectors[i] = _mm_xor_si128(lane.vectors[i], _mm_set1_epi8(byte));
  }
  return toggled;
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

// Two stretches' masks, one in each 64-bit lane, for the block loop's marking in lanes:
// every step below is the one-stretch rule's, each lane on its own.
struct TwoLanes {
  __m128i lanes;
  // No runs followed ahead: 8 or 16 registers do not hold them beside a step's.
  static constexpr bool kRunsAhead = false;
};

inline TwoLanes operator~(TwoLanes a) { return {_mm_xor_si128(a.lanes, _mm_set1_epi32(-1))}; }
inline TwoLanes operator&(TwoLanes a, TwoLanes b) { return {_mm_and_si128(a.lanes, b.lanes)}; }
inline TwoLanes operator|(TwoLanes a, TwoLanes b) { return {_mm_or_si128(a.lanes, b.lanes)}; }
inline TwoLanes operator+(TwoLanes a, TwoLanes b) { return {_mm_add_epi64(a.lanes, b.lanes)}; }
inline TwoLanes& operator&=(TwoLanes& a, TwoLanes b) { return a = a & b; }
inline TwoLanes& operator|=(TwoLanes& a, TwoLanes b) { return a = a | b; }

// A lane's last bit goes on as the lane itself, into the same lane of the next step.
inline TwoLanes CarryOut(TwoLanes bits) { return bits; }

inline TwoLanes Add(TwoLanes a, TwoLanes b, TwoLanes carry) {
  return {_mm_add_epi64(_mm_add_epi64(a.lanes, b.lanes), _mm_srli_epi64(carry.lanes, 63))};
}

// Each lane shifted up a bit, the last bit of the same lane of `bitIn` coming in.
inline TwoLanes ShiftUp(TwoLanes bits, TwoLanes bitIn) {
  return {_mm_or_si128(_mm_slli_epi64(bits.lanes, 1), _mm_srli_epi64(bitIn.lanes, 63))};
}

template <unsigned kBytes>
inline TwoLanes ShiftDown(TwoLanes bits) {
  static_assert(kBytes < 64);
  return {_mm_srli_epi64(bits.lanes, kBytes)};
}

// Each lane all ones where it is 0: where both its halves are.
inline TwoLanes WhereZero(TwoLanes lanes) {
  const __m128i halves = _mm_cmpeq_epi32(lanes.lanes, _mm_setzero_si128());
  return {_mm_and_si128(halves, _mm_shuffle_epi32(halves, 0xB1))};
}

inline bool Any(TwoLanes bits) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bits.lanes, _mm_setzero_si128())) != 0xFFFF;
}

inline TwoLanes LoadLanes(const std::uint64_t* masks) {
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(masks))};
}

inline TwoLanes LanesUp(TwoLanes lanes) { return {_mm_slli_si128(lanes.lanes, 8)}; }

inline TwoLanes FirstLaneFrom(TwoLanes lanes, std::uint64_t first) {
  const __m128i firstLane = _mm_set_epi64x(0, static_cast<long long>(first));
  return {_mm_or_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), lanes.lanes), firstLane)};
}

inline bool AnyInEachLane(TwoLanes lanes) {
  return _mm_movemask_pd(_mm_castsi128_pd(WhereZero(lanes).lanes)) == 0;
}

inline std::uint64_t LastLane(TwoLanes lanes) {
  alignas(16) std::uint64_t each[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(each), lanes.lanes);
  return each[1];
}

inline TwoLanes Lowest(TwoLanes lanes) {
  return {_mm_and_si128(lanes.lanes, _mm_sub_epi64(_mm_setzero_si128(), lanes.lanes))};
}

// No vector instruction counts them here, and a lane with its top bit set, the only kind
// that has any, is rare in numbers: those are counted one at a time.
inline TwoLanes LeadingOnes(TwoLanes lanes) {
  if (_mm_movemask_pd(_mm_castsi128_pd(lanes.lanes)) == 0) [[likely]] {
    return {_mm_setzero_si128()};
  }
  alignas(16) std::uint64_t each[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(each), lanes.lanes);
  for (std::uint64_t& lane : each) lane = static_cast<std::uint64_t>(std::countl_one(lane));
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(each))};
}

// The marks written out as MarkedStretch, two vectors each: the lanes' ends and
// significant bytes interleaved, and their starts and reopened zeros.
inline void WriteMarkedLanes(const stretch_rules::BasicStretchMarks<TwoLanes>& marks,
                             const TwoLanes& reopened, MarkedStretch* first, std::size_t apart) {
  static_assert(sizeof(MarkedStretch) == 2 * sizeof(__m128i));
  __m128i* const low = reinterpret_cast<__m128i*>(first);
  __m128i* const high = reinterpret_cast<__m128i*>(first + apart);
  _mm_storeu_si128(low, _mm_unpacklo_epi64(marks.tokenEnds.lanes, marks.significant.lanes));
  _mm_storeu_si128(low + 1, _mm_unpacklo_epi64(marks.tokenStarts.lanes, reopened.lanes));
  _mm_storeu_si128(high, _mm_unpackhi_epi64(marks.tokenEnds.lanes, marks.significant.lanes));
  _mm_storeu_si128(high + 1, _mm_unpackhi_epi64(marks.tokenStarts.lanes, reopened.lanes));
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

// Its own marking of a batch, in two lanes, which looks at the bytes as it goes.
TwoLanes MarkingLanes();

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

// Its own marking of a batch, in the sse2 kernel's two lanes.
TwoLanes MarkingLanes();

#include "block_loop.h"

}  // namespace sse2_popcnt
VELMORA_TARGET_REGION_END

namespace sse2 {

inline bool RunsHere() { return x86::ProcessorFeatures().sse2; }

}  // namespace sse2

namespace sse2_popcnt {

inline bool RunsHere() { return sse2::RunsHere() && x86::ProcessorFeatures().popcnt; }

}  // namespace sse2_popcnt
