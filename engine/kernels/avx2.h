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

// Each byte xor-ed with `byte`: 0 where they are equal.
inline Lane Toggled(const Lane& lane, char byte) {
  const __m256i bytes = _mm256_set1_epi8(byte);
  return {_mm256_xor_si256(lane.vectors[0], bytes), _mm256_xor_si256(lane.vectors[1], bytes)};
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

// Four stretches' masks, one in each 64-bit lane, for the block loop's marking in lanes:
// every step below is the one-stretch rule's, each lane on its own.
struct FourLanes {
  __m256i lanes;
  // No runs followed ahead: 16 registers do not hold them beside a step's.
  static constexpr bool kRunsAhead = false;
};

inline FourLanes operator~(FourLanes a) {
  return {_mm256_xor_si256(a.lanes, _mm256_set1_epi64x(-1))};
}
inline FourLanes operator&(FourLanes a, FourLanes b) {
  return {_mm256_and_si256(a.lanes, b.lanes)};
}
inline FourLanes operator|(FourLanes a, FourLanes b) { return {_mm256_or_si256(a.lanes, b.lanes)}; }
inline FourLanes operator+(FourLanes a, FourLanes b) {
  return {_mm256_add_epi64(a.lanes, b.lanes)};
}
inline FourLanes& operator&=(FourLanes& a, FourLanes b) { return a = a & b; }
inline FourLanes& operator|=(FourLanes& a, FourLanes b) { return a = a | b; }

// A lane's last bit goes on as the lane itself, into the same lane of the next step.
inline FourLanes CarryOut(FourLanes bits) { return bits; }

inline FourLanes Add(FourLanes a, FourLanes b, FourLanes carry) {
  return {_mm256_add_epi64(_mm256_add_epi64(a.lanes, b.lanes), _mm256_srli_epi64(carry.lanes, 63))};
}

// Each lane shifted up a bit, the last bit of the same lane of `bitIn` coming in.
inline FourLanes ShiftUp(FourLanes bits, FourLanes bitIn) {
  return {_mm256_or_si256(_mm256_slli_epi64(bits.lanes, 1), _mm256_srli_epi64(bitIn.lanes, 63))};
}

template <unsigned kBytes>
inline FourLanes ShiftDown(FourLanes bits) {
  static_assert(kBytes < 64);
  return {_mm256_srli_epi64(bits.lanes, kBytes)};
}

inline bool Any(FourLanes bits) { return _mm256_testz_si256(bits.lanes, bits.lanes) == 0; }

inline FourLanes LoadLanes(const std::uint64_t* masks) {
  return {_mm256_load_si256(reinterpret_cast<const __m256i*>(masks))};
}

inline FourLanes LanesUp(FourLanes lanes) {
  return {_mm256_blend_epi32(_mm256_permute4x64_epi64(lanes.lanes, 0x90), _mm256_setzero_si256(),
                             0x03)};
}

inline FourLanes FirstLaneFrom(FourLanes lanes, std::uint64_t first) {
  return {_mm256_blend_epi32(lanes.lanes, _mm256_set_epi64x(0, 0, 0, static_cast<long long>(first)),
                             0x03)};
}

inline FourLanes WhereZero(FourLanes lanes) {
  return {_mm256_cmpeq_epi64(lanes.lanes, _mm256_setzero_si256())};
}

inline bool AnyInEachLane(FourLanes lanes) {
  return _mm256_testz_si256(WhereZero(lanes).lanes, WhereZero(lanes).lanes) != 0;
}

inline std::uint64_t LastLane(FourLanes lanes) {
  // By way of memory: the kernel is built for 32-bit x86 too, which has no 64-bit extract.
  alignas(32) std::uint64_t each[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(each), lanes.lanes);
  return each[3];
}

inline FourLanes Lowest(FourLanes lanes) {
  return {_mm256_and_si256(lanes.lanes, _mm256_sub_epi64(_mm256_setzero_si256(), lanes.lanes))};
}

// No vector instruction counts them here, and a lane with its top bit set, the only kind
// that has any, is rare in numbers: those are counted one at a time.
inline FourLanes LeadingOnes(FourLanes lanes) {
  if (_mm256_movemask_pd(_mm256_castsi256_pd(lanes.lanes)) == 0) [[likely]] {
    return {_mm256_setzero_si256()};
  }
  alignas(32) std::uint64_t each[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(each), lanes.lanes);
  for (std::uint64_t& lane : each) lane = static_cast<std::uint64_t>(std::countl_one(lane));
  return {_mm256_load_si256(reinterpret_cast<const __m256i*>(each))};
}

// The marks written out as MarkedStretch, one vector each: the lanes' ends and significant
// bytes interleaved, their starts and reopened zeros, then each lane's four together.
inline void WriteMarkedLanes(const stretch_rules::BasicStretchMarks<FourLanes>& marks,
                             const FourLanes& reopened, MarkedStretch* first, std::size_t apart) {
  static_assert(sizeof(MarkedStretch) == sizeof(__m256i));
  const __m256i endsSignificant[2] = {
      _mm256_unpacklo_epi64(marks.tokenEnds.lanes, marks.significant.lanes),
      _mm256_unpackhi_epi64(marks.tokenEnds.lanes, marks.significant.lanes)};
  const __m256i startsReopened[2] = {
      _mm256_unpacklo_epi64(marks.tokenStarts.lanes, reopened.lanes),
      _mm256_unpackhi_epi64(marks.tokenStarts.lanes, reopened.lanes)};
  for (std::size_t lane = 0; lane < 4; ++lane) {
    const __m256i four =
        lane < 2
            ? _mm256_permute2x128_si256(endsSignificant[lane], startsReopened[lane], 0x20)
            : _mm256_permute2x128_si256(endsSignificant[lane - 2], startsReopened[lane - 2], 0x31);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + lane * apart), four);
  }
}

}  // namespace avx2_stretch

namespace avx2 {

using namespace avx2_stretch;
// Chosen over the block loop's own of the same name.
using avx2_stretch::Whitespace;
using avx2_stretch::WriteEightCounts;
// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

// Its own marking of a batch, in four lanes, which looks at the bytes as it goes.
FourLanes MarkingLanes();

#include "block_loop.h"

}  // namespace avx2
VELMORA_TARGET_REGION_END

namespace avx2 {

inline bool RunsHere() {
  const x86::Features& has = x86::ProcessorFeatures();
  return has.avx2 && has.bmi && has.popcnt;
}

}  // namespace avx2
