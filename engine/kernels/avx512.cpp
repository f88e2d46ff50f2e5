// The kernel for 64-bit x86 processors with AVX-512's byte instructions (VBMI2, BITALG): a
// chunk classified straight into a mask register, eight chunks marked at once, a chunk's
// counts listed with no step per token, and sixteen counts written as text at once.
#include <immintrin.h>

#include "prelude.h"
#include "x86_features.h"

VELMORA_TARGET_REGION(
    "avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512cd,avx512vl,avx512vbmi,avx512vbmi2,"
    "avx512bitalg,avx512vpopcntdq")
#include "block_loop.h"
#include "kernels/avx2_bmi2.h"

#if !defined(__clang__)
// GCC 12 takes the intrinsics' own "undefined" vectors for values used uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

// The bytes of `bytes` that `kept` marks, in order, then zeros. The processor's compress
// waits for what its register held before (Zen 5's does), so it is given one just cleared:
// the last chunk's counts would make each listing wait on the one before (+25% time).
inline __m512i CompressBytes(std::uint64_t kept, __m512i bytes) {
  __m512i into = _mm512_setzero_si512();
  asm("" : "+v"(into));  // so that the compiler cannot make it the compress's own zeroing
  return _mm512_mask_compress_epi8(into, kept, bytes);
}

// For each choice of which of eight counts have two figures, where each byte of their
// texts comes from in a byte shuffle of two vectors: the counts' figures in 32-bit lanes
// (tens in byte 0, units in byte 1), and the text after a count from byte 64 on.
template <unsigned kAfterSize>
constexpr auto kGathered = [] {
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

// The two figures of each count below 64, tens in the low byte, units in the high.
constexpr auto kFigurePairs = [] {
  std::array<std::uint16_t, 64> pairs{};
  for (unsigned count = 0; count < pairs.size(); ++count) {
    pairs[count] = static_cast<std::uint16_t>(('0' + count / 10) | ('0' + count % 10) << 8);
  }
  return pairs;
}();

struct Avx512 : PlainKernel {
  using Bytes = __m512i;
  using Flags = __mmask64;
  static constexpr std::size_t kBytesAtOnce = 64;
  static constexpr bool kOwnWhitespace = true;
  static constexpr bool kOwnRunsBack = true;
  static constexpr Listing kListing = Listing::kOwn;
  static constexpr bool kWritesEight = true;
  static constexpr bool kWritesSixteen = true;
  static constexpr unsigned kMarkingLanes = 8;
  static constexpr bool kRunsAhead = true;  // 32 registers hold two steps' values
  static constexpr bool kOwnLeadingOnes = true;
  static constexpr bool kOwnTokenCopy = true;
  static constexpr std::size_t kOwnCopyBytes = 64;

  static Bytes Load(const char* bytes) { return _mm512_loadu_si512(bytes); }
  // A token of up to 64 bytes in one load of its bytes alone, which a mask makes; four
  // times as quick as reading it in words whose form its length chooses.
  // (A token of up to 16 bytes is loaded into 16: 0.85 of the time of 64 for all.)
  static bool CopyToken(const char* token, std::size_t length, char* at) {
    const __mmask64 kept = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(length));
    if (length <= 16) {
      const __m128i bytes = _mm_maskz_loadu_epi8(static_cast<__mmask16>(kept), token);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
      return _mm_mask_cmplt_epu8_mask(static_cast<__mmask16>(kept), bytes, _mm_set1_epi8('!')) == 0;
    }
    const Bytes bytes = _mm512_maskz_loadu_epi8(kept, token);
    _mm512_storeu_si512(at, bytes);
    return _mm512_mask_cmplt_epu8_mask(kept, bytes, _mm512_set1_epi8('!')) == 0;
  }
  static Flags Equal(const Bytes& loaded, char byte) {
    return _mm512_cmpeq_epi8_mask(loaded, _mm512_set1_epi8(byte));
  }
  static Flags InRange(const Bytes& loaded, char low, char high) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(loaded, _mm512_set1_epi8(low)),
                                  _mm512_set1_epi8(static_cast<char>(high - low)));
  }
  static Flags Or(Flags a, Flags b) { return a | b; }
  static Mask Movemask(Flags flags) { return flags; }
  static unsigned Popcount(Mask bits) { return static_cast<unsigned>(__builtin_popcountll(bits)); }
  static Bytes Min(const Bytes& a, const Bytes& b) { return _mm512_min_epu8(a, b); }
  static Bytes Xor(const Bytes& loaded, char byte) {
    return _mm512_xor_si512(loaded, _mm512_set1_epi8(byte));
  }

  // As avx2's, the table repeated in each 16 bytes, which the shuffle picks within.
  static Flags Whitespace(const Bytes& loaded) {
    const __m512i table = _mm512_broadcast_i32x4(
        _mm_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0));
    return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, loaded), loaded);
  }

  static Mask RunsBackFrom(Mask bits, Mask seeds) { return Avx2Bmi2::RunsBackFrom(bits, seeds); }

  static bool AnyBit(MaskVectorOf<8> lanes) {
    const auto vector = __builtin_bit_cast(__m512i, lanes);
    return _mm512_test_epi64_mask(vector, vector) != 0;
  }

  static MaskVectorOf<8> LeadingOnes(MaskVectorOf<8> lanes) {
    return __builtin_bit_cast(MaskVectorOf<8>,
                              _mm512_lzcnt_epi64(__builtin_bit_cast(__m512i, ~lanes)));
  }

  // Every count at once: PEXT gathers the ends (ones) and significant bytes (zeros) as
  // avx2_bmi2's listing does; each end's place, gathered by a compress, less the place
  // just past the end before is its count. Writes 16 slots, and 32 past 16 ends.
  static std::uint64_t ListCounts(Mask significant, Mask ends, std::int32_t* counts) {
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
                        24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,
                        4, 3, 2, 1, 0, 0),
        _mm512_add_epi8(atEnds, _mm512_set1_epi8(1)));
    const __m512i each = _mm512_sub_epi8(atEnds, pastPrevious);
    _mm512_storeu_si512(counts, _mm512_cvtepu8_epi32(_mm512_castsi512_si128(each)));
    if (Popcount(ends) > 16) [[unlikely]] {
      _mm512_storeu_si512(counts + 16, _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(each, 1)));
    }
    return Popcount(significant & AfterLast(ends));
  }

  // The text after a count as the bytes of a word, its first in the low byte.
  static std::uint64_t AfterWord(const CountText& text) {
    std::uint64_t word;
    std::memcpy(&word, text.after, sizeof word);
    return word;
  }

  // Eight counts below 100, each in eight bytes of a vector: its tens (`count * 205 >> 11`
  // is `count / 10` below 1029), its units, then the text after it; the texts' bytes
  // gathered by a compress, tens only where there are two figures. Writes 64 bytes.
  template <unsigned kAfterSize>
  static char* WriteEightCounts(const std::int32_t* counts, const CountText& text, char* into) {
    const __m512i count =
        _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts)));
    if (_mm512_cmpge_epu64_mask(count, _mm512_set1_epi64(100)) != 0) [[unlikely]] {
      return nullptr;
    }
    const std::uint64_t zeros = '0' | '0' << 8 | AfterWord(text) << 16;
    const __m512i tens = _mm512_srli_epi64(_mm512_mul_epu32(count, _mm512_set1_epi64(205)), 11);
    const __m512i units = _mm512_sub_epi64(count, _mm512_mul_epu32(tens, _mm512_set1_epi64(10)));
    const __m512i texts = _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(zeros)),
                                           _mm512_add_epi64(tens, _mm512_slli_epi64(units, 8)));
    const unsigned twoFigures = _mm512_cmpge_epu64_mask(count, _mm512_set1_epi64(10));
    // Of each text, its units and what follows, bytes 1 to kAfterSize + 1, and its tens.
    constexpr std::uint64_t kEachText = 0x0101010101010101;
    const std::uint64_t kept = kEachText * (((std::uint64_t{1} << (kAfterSize + 1)) - 1) << 1) |
                               _pdep_u64(twoFigures, kEachText);
    _mm512_storeu_si512(into, CompressBytes(kept, texts));
    return into + std::popcount(kept);
  }

  // Sixteen counts below 64: the figures of each looked up into its 32-bit lane, then
  // eight texts at a time gathered by a byte shuffle (kGathered). Writes at most 32 bytes
  // past its texts; null, writing nothing, where a count is 64 or more.
  template <unsigned kAfterSize>
  static char* WriteSixteenCounts(const std::int32_t* counts, const CountText& text, char* into) {
    const __m512i count = _mm512_loadu_si512(counts);
    if (_mm512_cmpge_epu32_mask(count, _mm512_set1_epi32(64)) != 0) [[unlikely]] {
      return nullptr;
    }
    // Each lane's low word from the count's place in the table (the high word, 0, picks
    // the text of 0, never gathered).
    const __m512i figures =
        _mm512_permutex2var_epi16(_mm512_loadu_si512(kFigurePairs.data()), count,
                                  _mm512_loadu_si512(kFigurePairs.data() + 32));
    const __m512i afterCount = _mm512_set1_epi64(static_cast<long long>(AfterWord(text)));
    const std::uint64_t twoFigures = _mm512_cmpge_epu32_mask(count, _mm512_set1_epi32(10));
    const auto writeEight = [&](__m512i eight, std::uint64_t two) {
      const __m512i from = _mm512_loadu_si512(kGathered<kAfterSize>[two].from);
      _mm512_storeu_si512(into, _mm512_permutex2var_epi8(eight, from, afterCount));
      into += 8 * (1 + kAfterSize) + Popcount(two);
    };
    writeEight(figures, twoFigures & 0xFF);
    // The last eight's lanes moved down to the first eight's places.
    writeEight(_mm512_shuffle_i64x2(figures, figures, 0xEE), twoFigures >> 8);
    return into;
  }
};

}  // namespace

VELMORA_KERNEL_ENTRIES(avx512, Avx512)

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
VELMORA_TARGET_REGION_END

namespace avx512 {

bool RunsHere() {
  const x86::Features& has = x86::ProcessorFeatures();
  return avx2_bmi2::RunsHere() && has.avx512f && has.avx512bw && has.avx512cd && has.avx512vl &&
         has.avx512vbmi && has.avx512vbmi2 && has.avx512bitalg && has.avx512vpopcntdq;
}

}  // namespace avx512
