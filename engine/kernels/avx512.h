// The kernel for 64-bit x86 processors with AVX-512's byte instructions (VBMI2 and
// BITALG): a stretch classified straight into mask registers, eight stretches marked at
// once, one in each lane of a vector, the counts of a stretch's tokens listed at once,
// with no step per token, and counts written as text sixteen at once.
#pragma once

#include <immintrin.h>

#include <array>

#include "avx2_bmi2.h"
#include "target_region.h"
#include "x86_features.h"

VELMORA_TARGET_REGION(
    "avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512cd,avx512vbmi,avx512vbmi2,avx512bitalg,"
    "avx512vpopcntdq")
namespace avx512 {

#if !defined(__clang__)
// GCC 12 takes the intrinsics' own "undefined" vectors for values used uninitialized: in
// this kernel's own functions, and in the block loop's built with them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// A stretch in one vector, its flags straight in a mask register.
inline constexpr std::size_t kLaneBytes = 64;
using Lane = __m512i;
using Flags = __mmask64;

inline Lane Load(const char* bytes) { return _mm512_loadu_si512(bytes); }

inline Flags Equal(const Lane& lane, char byte) {
  return _mm512_cmpeq_epi8_mask(lane, _mm512_set1_epi8(byte));
}

// The bytes from `low` to `high` are those at most `high - low` above `low`, unsigned.
inline Flags InRange(const Lane& lane, char low, char high) {
  return _mm512_cmple_epu8_mask(_mm512_sub_epi8(lane, _mm512_set1_epi8(low)),
                                _mm512_set1_epi8(static_cast<char>(high - low)));
}

// Each byte the lesser of the two, unsigned.
inline Lane Least(const Lane& a, const Lane& b) { return _mm512_min_epu8(a, b); }

// Whitespace in two instructions, as in the avx2 kernel: each byte's low four bits pick
// from a table the one whitespace byte with those low bits, and a byte is whitespace where
// it equals what it picked. (The table is repeated in each 16 bytes, which the shuffle
// picks within.)
inline Flags Whitespace(const Lane& lane) {
  const __m512i table = _mm512_broadcast_i32x4(
      _mm_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0));
  return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, lane), lane);
}

inline std::uint64_t Bits(Flags flags) { return flags; }

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(__builtin_popcountll(bits));
}

using avx2_bmi2::RunsBackFrom;

// The bytes of `bytes` that `kept` marks, in order, then zeros. The processor's compress
// waits for what its register held before, even where it zeroes the rest (Zen 5's does):
// its register is one cleared just before, which waits for nothing. Left to itself, the
// compiler may give it the last stretch's counts, and each stretch's listing then waits
// for the one before (a quarter more of the program's time).
inline __m512i CompressBytes(std::uint64_t kept, __m512i bytes) {
  __m512i into = _mm512_setzero_si512();
  asm("" : "+v"(into));  // so that the compiler cannot make it the compress's own zeroing
  return _mm512_mask_compress_epi8(into, kept, bytes);
}

// How many of `significant` lie between each of `ends` and the end before it, for all
// ends at once: PEXT gathers the ends and the significant bytes in order into the low
// bits of a word, as avx2_bmi2's listing does, each end a one and each significant byte
// a zero (an end is whitespace and never significant), so that each count is the number
// of zeros between a one and the one before it: the place of each one, the places
// gathered in order by a compress, less the place just past the one before (0 before the
// first). Writes 16 counts whatever the ends, and 32 where there are more than 16 (most
// stretches have fewer than 10).
inline std::uint64_t ListCounts(stretch_rules::Mask significant, stretch_rules::Mask ends,
                                std::int32_t* counts) {
  const __m512i places = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i atEnds = CompressBytes(_pext_u64(ends, significant | ends), places);
  // Each end's place and one, moved up a byte: past the end before.
  const __m512i pastPrevious = _mm512_maskz_permutexvar_epi8(
      ~std::uint64_t{1},
      _mm512_set_epi8(62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44,
                      43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25,
                      24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                      3, 2, 1, 0, 0),
      _mm512_add_epi8(atEnds, _mm512_set1_epi8(1)));
  const __m512i each = _mm512_sub_epi8(atEnds, pastPrevious);
  _mm512_storeu_si512(counts, _mm512_cvtepu8_epi32(_mm512_castsi512_si128(each)));
  if (BitsSet(ends) > 16) [[unlikely]] {
    _mm512_storeu_si512(counts + 16, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(each, 1)));
  }
  return BitsSet(significant & stretch_rules::AfterLast(ends));
}

// The text after a count as the bytes of a word, its first in the low byte.
inline std::uint64_t AfterCountBytes(const TextAfterCount& after) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < after.size; ++i) {
    bytes |= std::uint64_t{static_cast<unsigned char>(after.bytes[i])} << (8 * i);
  }
  return bytes;
}

// Eight counts below 100 written at once, each in eight bytes of a vector: its tens
// (`count * 205 >> 11` is `count / 10` below 1029), its units, then `after`; the bytes of
// the texts gathered in order by a compress, each text's tens only where it has two
// figures. Writes 64 bytes whatever the texts. (Where sixteen at once cannot be written.)
inline char* WriteEightCounts(const std::int32_t* counts, const TextAfterCount& after, char* into) {
  const __m512i count =
      _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts)));
  if (_mm512_cmpge_epu64_mask(count, _mm512_set1_epi64(100)) != 0) [[unlikely]] {
    return nullptr;
  }
  const std::uint64_t text = '0' | '0' << 8 | AfterCountBytes(after) << 16;
  const __m512i tens = _mm512_srli_epi64(_mm512_mul_epu32(count, _mm512_set1_epi64(205)), 11);
  const __m512i units = _mm512_sub_epi64(count, _mm512_mul_epu32(tens, _mm512_set1_epi64(10)));
  const __m512i texts = _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(text)),
                                         _mm512_add_epi64(tens, _mm512_slli_epi64(units, 8)));
  const unsigned twoFigures = _mm512_cmpge_epu64_mask(count, _mm512_set1_epi64(10));
  // In each text, its units and `after`, bytes 1 to `after.size + 1`, and its tens where
  // it has two figures.
  constexpr std::uint64_t kEachText = 0x0101010101010101;
  const std::uint64_t kept = kEachText * (((std::uint64_t{1} << (after.size + 1)) - 1) << 1) |
                             _pdep_u64(twoFigures, kEachText);
  _mm512_storeu_si512(into, CompressBytes(kept, texts));
  return into + std::popcount(kept);
}

// For each choice of which of eight counts have two figures: where each byte of their
// texts, one after another, comes from, as a byte shuffle of two vectors takes them: the
// eight counts' figures in 32-bit lanes (tens in byte 0, units in byte 1), and the text
// after a count from byte 64 on.
template <std::size_t kAfterSize>
inline constexpr auto kGathered = [] {
  struct GatheredTexts {
    std::uint8_t from[64];
  };
  std::array<GatheredTexts, 256> table{};
  for (unsigned twoFigures = 0; twoFigures < 256; ++twoFigures) {
    unsigned at = 0;
    for (unsigned count = 0; count < 8; ++count) {
      if ((twoFigures >> count & 1) != 0) {
        table[twoFigures].from[at++] = static_cast<std::uint8_t>(4 * count);
      }
      table[twoFigures].from[at++] = static_cast<std::uint8_t>(4 * count + 1);
      for (unsigned byte = 0; byte < kAfterSize; ++byte) {
        table[twoFigures].from[at++] = static_cast<std::uint8_t>(64 + byte);
      }
    }
  }
  return table;
}();

// The two figures of each count below 64, tens in the low byte and units in the high,
// for a lookup of sixteen counts at once by a word shuffle of two vectors.
inline constexpr auto kFigurePairs = [] {
  std::array<std::uint16_t, 64> pairs{};
  for (unsigned count = 0; count < pairs.size(); ++count) {
    pairs[count] = static_cast<std::uint16_t>(('0' + count / 10) | ('0' + count % 10) << 8);
  }
  return pairs;
}();

// Sixteen counts below 64 written at once: the figures of each looked up into its 32-bit
// lane of one vector, then eight texts at a time gathered by a byte shuffle from those
// lanes and `after`, in the order the table above gives, each text's tens only where it
// has two figures. Writes at most 32 bytes past its texts.
template <std::size_t kAfterSize>
inline char* WriteSixteenCountsAfter(const std::int32_t* counts, const TextAfterCount& after,
                                     char* into) {
  const __m512i count = _mm512_loadu_si512(counts);
  if (_mm512_cmpge_epu32_mask(count, _mm512_set1_epi32(64)) != 0) [[unlikely]] {
    return nullptr;
  }
  // Each lane's low word from the count's place in the table (its high word, 0, picks
  // the text of 0, never gathered).
  const __m512i figures = _mm512_permutex2var_epi16(_mm512_loadu_si512(kFigurePairs.data()), count,
                                                    _mm512_loadu_si512(kFigurePairs.data() + 32));
  const __m512i afterCount = _mm512_set1_epi64(static_cast<long long>(AfterCountBytes(after)));
  const std::uint64_t twoFigures = _mm512_cmpge_epu32_mask(count, _mm512_set1_epi32(10));
  const auto writeEight = [&](__m512i eight, std::uint64_t two) {
    const __m512i from = _mm512_loadu_si512(kGathered<kAfterSize>[two].from);
    _mm512_storeu_si512(into, _mm512_permutex2var_epi8(eight, from, afterCount));
    into += 8 * (1 + kAfterSize) + BitsSet(two);
  };
  writeEight(figures, twoFigures & 0xFF);
  // The last eight's lanes moved down to the first eight's places.
  writeEight(_mm512_shuffle_i64x2(figures, figures, 0xEE), twoFigures >> 8);
  return into;
}

// Sixteen counts written at once, as the block loop asks: or null, having written nothing,
// where one is 64 or more.
inline char* WriteSixteenCounts(const std::int32_t* counts, const TextAfterCount& after,
                                char* into) {
  switch (after.size) {
    case 0:
      return WriteSixteenCountsAfter<0>(counts, after, into);
    case 1:
      return WriteSixteenCountsAfter<1>(counts, after, into);
    case 2:
      return WriteSixteenCountsAfter<2>(counts, after, into);
    case 3:
      return WriteSixteenCountsAfter<3>(counts, after, into);
    case 4:
      return WriteSixteenCountsAfter<4>(counts, after, into);
    case 5:
      return WriteSixteenCountsAfter<5>(counts, after, into);
  }
  return nullptr;
}

// Eight stretches' masks, one in each 64-bit lane, for the block loop's marking in lanes:
// every step below is the one-stretch rule's, each lane on its own.
struct EightLanes {
  __m512i lanes;
  // The next step's runs followed ahead: 32 registers hold them beside a step's.
  static constexpr bool kRunsAhead = true;
};

inline EightLanes operator~(EightLanes a) {
  return {_mm512_ternarylogic_epi64(a.lanes, a.lanes, a.lanes, 0x55)};
}
inline EightLanes operator&(EightLanes a, EightLanes b) {
  return {_mm512_and_si512(a.lanes, b.lanes)};
}
inline EightLanes operator|(EightLanes a, EightLanes b) {
  return {_mm512_or_si512(a.lanes, b.lanes)};
}
inline EightLanes operator+(EightLanes a, EightLanes b) {
  return {_mm512_add_epi64(a.lanes, b.lanes)};
}
inline EightLanes& operator&=(EightLanes& a, EightLanes b) { return a = a & b; }
inline EightLanes& operator|=(EightLanes& a, EightLanes b) { return a = a | b; }

// A lane's last bit goes on as the lane itself, into the same lane of the next step.
inline EightLanes CarryOut(EightLanes bits) { return bits; }

inline EightLanes Add(EightLanes a, EightLanes b, EightLanes carry) {
  return {_mm512_add_epi64(_mm512_add_epi64(a.lanes, b.lanes), _mm512_srli_epi64(carry.lanes, 63))};
}

// Each lane shifted up a bit, the last bit of the same lane of `bitIn` coming in.
inline EightLanes ShiftUp(EightLanes bits, EightLanes bitIn) {
  return {_mm512_shldi_epi64(bits.lanes, bitIn.lanes, 1)};
}

template <unsigned kBytes>
inline EightLanes ShiftDown(EightLanes bits) {
  static_assert(kBytes < 64);
  return {_mm512_srli_epi64(bits.lanes, kBytes)};
}

inline bool Any(EightLanes bits) { return _mm512_test_epi64_mask(bits.lanes, bits.lanes) != 0; }

inline EightLanes LoadLanes(const stretch_rules::Mask* masks) { return {_mm512_load_si512(masks)}; }

inline EightLanes LanesUp(EightLanes lanes) {
  return {_mm512_alignr_epi64(lanes.lanes, _mm512_setzero_si512(), 7)};
}

inline EightLanes FirstLaneFrom(EightLanes lanes, stretch_rules::Mask first) {
  return {_mm512_mask_set1_epi64(lanes.lanes, 1, static_cast<long long>(first))};
}

inline bool AnyInEachLane(EightLanes lanes) {
  return _mm512_test_epi64_mask(lanes.lanes, lanes.lanes) == 0xFF;
}

inline stretch_rules::Mask LastLane(EightLanes lanes) {
  return static_cast<stretch_rules::Mask>(
      _mm_extract_epi64(_mm512_extracti32x4_epi32(lanes.lanes, 3), 1));
}

inline EightLanes Lowest(EightLanes lanes) {
  return {_mm512_and_si512(lanes.lanes, _mm512_sub_epi64(_mm512_setzero_si512(), lanes.lanes))};
}

inline EightLanes WhereZero(EightLanes lanes) {
  return {_mm512_maskz_set1_epi64(_mm512_testn_epi64_mask(lanes.lanes, lanes.lanes), -1)};
}

inline EightLanes LeadingOnes(EightLanes lanes) { return {_mm512_lzcnt_epi64((~lanes).lanes)}; }

// The marks written out as MarkedStretch, four lanes of a vector each: two lanes' ends and
// significant bytes interleaved, their starts and reopened zeros, then the two, each
// half of the vector one lane's.
inline void WriteMarkedLanes(const stretch_rules::BasicStretchMarks<EightLanes>& marks,
                             const EightLanes& reopened, MarkedStretch* first, std::size_t apart) {
  static_assert(sizeof(MarkedStretch) == 4 * sizeof(stretch_rules::Mask));
  const __m512i low = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
  const __m512i high = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
  const __m512i endsSignificant[2] = {
      _mm512_permutex2var_epi64(marks.tokenEnds.lanes, low, marks.significant.lanes),
      _mm512_permutex2var_epi64(marks.tokenEnds.lanes, high, marks.significant.lanes)};
  const __m512i startsReopened[2] = {
      _mm512_permutex2var_epi64(marks.tokenStarts.lanes, low, reopened.lanes),
      _mm512_permutex2var_epi64(marks.tokenStarts.lanes, high, reopened.lanes)};
  const __m512i pairs[2] = {_mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0),
                            _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4)};
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::size_t pair = 0; pair < 2; ++pair) {
      const __m512i two =
          _mm512_permutex2var_epi64(endsSignificant[half], pairs[pair], startsReopened[half]);
      const std::size_t lane = 4 * half + 2 * pair;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + lane * apart),
                          _mm512_castsi512_si256(two));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + (lane + 1) * apart),
                          _mm512_extracti64x4_epi64(two, 1));
    }
  }
}

// Each byte xor-ed with `byte`: 0 where they are equal.
inline Lane Toggled(const Lane& lane, char byte) {
  return _mm512_xor_si512(lane, _mm512_set1_epi8(byte));
}

// Its own marking of a batch, in eight lanes, which looks at the bytes as it goes.
EightLanes MarkingLanes();

#include "block_loop.h"

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace avx512
VELMORA_TARGET_REGION_END

namespace avx512 {

inline bool RunsHere() {
  const x86::Features& has = x86::ProcessorFeatures();
  return avx2_bmi2::RunsHere() && has.avx512f && has.avx512bw && has.avx512cd && has.avx512vbmi &&
         has.avx512vbmi2 && has.avx512bitalg && has.avx512vpopcntdq;
}

}  // namespace avx512
