// Byte classification sixteen bytes to an instruction, for every x86 processor since
// SSE2 (every x86-64 one, and every one that runs a current 32-bit Windows).
#include <emmintrin.h>

#include "byte_masks.h"

namespace {

std::uint64_t MaskOf(__m128i marks, int part) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(marks))} << (16 * part);
}

}  // namespace

bool ClassifyBytes(const char* bytes, std::size_t stretches, char byte, ByteMasks* masks,
                   std::uint64_t* marked) {
  const __m128i nul = _mm_setzero_si128();
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i controlSpaces = _mm_set1_epi8('\r' - '\t');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i point = _mm_set1_epi8('.');
  const __m128i wanted = _mm_set1_epi8(byte);
  __m128i nuls = nul;
  for (std::size_t stretch = 0; stretch < stretches; ++stretch, bytes += kStretchBytes) {
    ByteMasks stretchMasks{};
    std::uint64_t stretchMarked = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      // '\t' to '\r' are the five bytes whose distance above '\t' is at most four.
      const __m128i aboveTab = _mm_sub_epi8(chunk, tab);
      const __m128i isControlSpace =
          _mm_cmpeq_epi8(_mm_min_epu8(aboveTab, controlSpaces), aboveTab);
      const __m128i isNul = _mm_cmpeq_epi8(chunk, nul);
      const __m128i ends =
          _mm_or_si128(_mm_or_si128(isControlSpace, isNul), _mm_cmpeq_epi8(chunk, space));
      nuls = _mm_or_si128(nuls, isNul);
      stretchMasks.ends |= MaskOf(ends, part);
      stretchMasks.zeros |= MaskOf(_mm_cmpeq_epi8(chunk, zero), part);
      stretchMasks.points |= MaskOf(_mm_cmpeq_epi8(chunk, point), part);
      stretchMarked |= MaskOf(_mm_cmpeq_epi8(chunk, wanted), part);
    }
    masks[stretch] = stretchMasks;
    marked[stretch] = stretchMarked;
  }
  return _mm_movemask_epi8(nuls) != 0;
}
