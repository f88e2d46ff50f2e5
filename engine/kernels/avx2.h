#pragma once

// The kernel for x86 processors with AVX2 (and BMI and POPCNT, which all of them have): a
// chunk as two vectors of 32 bytes, marked four chunks at once.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "byte_vectors.h"

namespace {

struct Avx2 : VectorKernel<32, 2> {
  static constexpr bool kOwnWhitespace = true;
  static constexpr bool kWritesEight = true;
  static constexpr unsigned kMarkingLanes = 4;

  static __m256i Vector256(const Vector& vector) { return __builtin_bit_cast(__m256i, vector); }

  static Mask Movemask(const Flags& flags) {
    return Mask{static_cast<std::uint32_t>(_mm256_movemask_epi8(Vector256(flags.vectors[0])))} |
           Mask{static_cast<std::uint32_t>(_mm256_movemask_epi8(Vector256(flags.vectors[1])))}
               << 32;
  }

  static unsigned Popcount(Mask bits) { return static_cast<unsigned>(__builtin_popcountll(bits)); }

  static bool AnyBit(MaskVectorOf<4> lanes) {
    const auto vector = __builtin_bit_cast(__m256i, lanes);
    return _mm256_testz_si256(vector, vector) == 0;
  }

  // Whitespace in two instructions: a byte's low four bits pick from a table the one
  // whitespace byte with those bits (0 for none), and it is whitespace where it equals
  // what it picked. NUL picks a space, and a byte with its top bit set picks 0.
  static Flags Whitespace(const Bytes& loaded) {
    const __m256i table =
        _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0, ' ', 0, 0,
                         0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
    Flags flags;
    for (int i = 0; i < 2; ++i) {
      const __m256i bytes = Vector256(loaded.vectors[i]);
      flags.vectors[i] =
          __builtin_bit_cast(Vector, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes));
    }
    return flags;
  }

  // Eight counts below 10, each added to the text of 0 in a 32-bit lane of one vector: a
  // count is 10 or more where adding 6 to it sets a bit above its low four.
  template <unsigned kAfterSize>
  static char* WriteEightCounts(const std::int32_t* counts, const CountText& text, char* into) {
    if constexpr (kAfterSize != 3) {
      return nullptr;
    } else {
      const __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts));
      if (!_mm256_testz_si256(_mm256_add_epi32(count, _mm256_set1_epi32(6)),
                              _mm256_set1_epi32(~15))) {
        return nullptr;
      }
      std::int32_t zero;
      std::memcpy(&zero, &text.shortTexts[0], sizeof zero);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(into),
                          _mm256_add_epi32(count, _mm256_set1_epi32(zero)));
      return into + 32;
    }
  }
};

}  // namespace
