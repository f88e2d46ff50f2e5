#pragma once

// The kernel for x86 processors with SSE2, which every x86-64 one has, and every one that
// runs a current 32-bit Windows: a chunk as four vectors of 16 bytes, marked two chunks
// at once. Without POPCNT, bits are counted in plain arithmetic.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "byte_vectors.h"

namespace {

struct Sse2 : VectorKernel<16, 4> {
  static constexpr Listing kListing = Listing::kRunningCount;
  static constexpr bool kWritesEight = true;
  static constexpr unsigned kMarkingLanes = 2;

  static __m128i Vector128(const Vector& vector) { return __builtin_bit_cast(__m128i, vector); }

  static Mask Movemask(const Flags& flags) {
    Mask bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= Mask{static_cast<std::uint16_t>(_mm_movemask_epi8(Vector128(flags.vectors[i])))}
              << (16 * i);
    }
    return bits;
  }

  static unsigned Popcount(Mask bits) { return PopcountInArithmetic(bits); }

  static bool AnyBit(MaskVectorOf<2> lanes) {
    const auto vector = __builtin_bit_cast(__m128i, lanes);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(vector, _mm_setzero_si128())) != 0xFFFF;
  }

  // As avx2's, in two vectors.
  template <unsigned kAfterSize>
  static char* WriteEightCounts(const std::int32_t* counts, const CountText& text, char* into) {
    if constexpr (kAfterSize != 3) {
      return nullptr;
    } else {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts) + 1);
      const __m128i six = _mm_set1_epi32(6);
      const __m128i aboveFour = _mm_and_si128(
          _mm_or_si128(_mm_add_epi32(low, six), _mm_add_epi32(high, six)), _mm_set1_epi32(~15));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(aboveFour, _mm_setzero_si128())) != 0xFFFF) {
        return nullptr;
      }
      std::int32_t zero;
      std::memcpy(&zero, &text.shortTexts[0], sizeof zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(into), _mm_add_epi32(low, _mm_set1_epi32(zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(into) + 1,
                       _mm_add_epi32(high, _mm_set1_epi32(zero)));
      return into + 32;
    }
  }
};

struct Sse2Popcnt : Sse2 {
  static constexpr Listing kListing = Listing::kEach;

  static unsigned Popcount(Mask bits) { return static_cast<unsigned>(__builtin_popcountll(bits)); }
};

}  // namespace
