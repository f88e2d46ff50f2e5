// Byte classification and bit counts for x86 processors. Every one that runs the
// program has SSE2 (every x86-64 one, and every one that runs a current 32-bit
// Windows); AVX2, which classifies twice the bytes to an instruction, and POPCNT are
// used where the processor has them.
#include <immintrin.h>

#include "scan_kernel.h"

namespace {

using Mask = std::uint64_t;

// The bytes of a chunk of 16 or 32 that end a token, are '0', are '.', are the marked
// byte or are NUL, one bit each.
struct ChunkBits {
  std::uint32_t ends;
  std::uint32_t zeros;
  std::uint32_t points;
  std::uint32_t marked;
  std::uint32_t nuls;
};

std::uint32_t Bits(__m128i marks) { return static_cast<std::uint32_t>(_mm_movemask_epi8(marks)); }

[[gnu::target("avx2")]] std::uint32_t Bits(__m256i marks) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(marks));
}

// '\t' to '\r' are the five bytes whose distance above '\t' is at most four.
ChunkBits ClassifyChunk(const char* bytes, char byte) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i nuls = _mm_cmpeq_epi8(chunk, _mm_setzero_si128());
  const __m128i aboveTab = _mm_sub_epi8(chunk, _mm_set1_epi8('\t'));
  const __m128i controlSpaces =
      _mm_cmpeq_epi8(_mm_min_epu8(aboveTab, _mm_set1_epi8('\r' - '\t')), aboveTab);
  const __m128i spaces = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '));
  return {Bits(_mm_or_si128(_mm_or_si128(controlSpaces, nuls), spaces)),
          Bits(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('0'))),
          Bits(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('.'))),
          Bits(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(byte))), Bits(nuls)};
}

[[gnu::target("avx2")]] ChunkBits ClassifyWideChunk(const char* bytes, char byte) {
  const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i nuls = _mm256_cmpeq_epi8(chunk, _mm256_setzero_si256());
  const __m256i aboveTab = _mm256_sub_epi8(chunk, _mm256_set1_epi8('\t'));
  const __m256i controlSpaces =
      _mm256_cmpeq_epi8(_mm256_min_epu8(aboveTab, _mm256_set1_epi8('\r' - '\t')), aboveTab);
  const __m256i spaces = _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(' '));
  return {Bits(_mm256_or_si256(_mm256_or_si256(controlSpaces, nuls), spaces)),
          Bits(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('0'))),
          Bits(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('.'))),
          Bits(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(byte))), Bits(nuls)};
}

// Classifies a stretch chunk by chunk, `Classify` taking `kChunkBytes` at a time.
template <std::size_t kChunkBytes, ChunkBits (*Classify)(const char*, char)>
[[gnu::always_inline]] inline bool ClassifyStretches(const char* bytes, std::size_t stretches,
                                                     char byte, ByteMasks* masks, Mask* marked) {
  std::uint32_t nuls = 0;
  for (std::size_t stretch = 0; stretch < stretches; ++stretch) {
    ByteMasks stretchMasks{};
    Mask stretchMarked = 0;
    for (std::size_t at = 0; at < kStretchBytes; at += kChunkBytes, bytes += kChunkBytes) {
      const ChunkBits chunk = Classify(bytes, byte);
      stretchMasks.ends |= Mask{chunk.ends} << at;
      stretchMasks.zeros |= Mask{chunk.zeros} << at;
      stretchMasks.points |= Mask{chunk.points} << at;
      stretchMarked |= Mask{chunk.marked} << at;
      nuls |= chunk.nuls;
    }
    masks[stretch] = stretchMasks;
    marked[stretch] = stretchMarked;
  }
  return nuls != 0;
}

bool ClassifySse2(const char* bytes, std::size_t stretches, char byte, ByteMasks* masks,
                  Mask* marked) {
  return ClassifyStretches<16, ClassifyChunk>(bytes, stretches, byte, masks, marked);
}

[[gnu::target("avx2")]] bool ClassifyAvx2(const char* bytes, std::size_t stretches, char byte,
                                          ByteMasks* masks, Mask* marked) {
  return ClassifyStretches<32, ClassifyWideChunk>(bytes, stretches, byte, masks, marked);
}

// Counting bits in plain arithmetic, for processors without POPCNT.
std::size_t BitsSet(Mask bits) {
  bits = bits - (bits >> 1 & 0x5555555555555555);
  bits = (bits & 0x3333333333333333) + (bits >> 2 & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<std::size_t>(bits * 0x0101010101010101 >> 56);
}

char* WriteAnswers(Mask tokenEnds, Mask significant, MarksCounted& done, char* next) {
  return WriteStretchAnswers(tokenEnds, significant, done, next, BitsSet);
}

[[gnu::target("popcnt,bmi")]] char* WriteAnswersWithPopcnt(Mask tokenEnds, Mask significant,
                                                           MarksCounted& done, char* next) {
  return WriteStretchAnswers(tokenEnds, significant, done, next, [](Mask bits) {
    return static_cast<std::size_t>(__builtin_popcountll(bits));
  });
}

bool HasSse2() { return true; }

bool HasAvx2AndPopcnt() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
         __builtin_cpu_supports("bmi");
}

// Every processor with AVX2 has POPCNT too.
constexpr ScanKernel kKernels[] = {
    {"AVX2 and POPCNT", HasAvx2AndPopcnt, ClassifyAvx2, WriteAnswersWithPopcnt},
    {"SSE2", HasSse2, ClassifySse2, WriteAnswers},
};

}  // namespace

std::span<const ScanKernel> ScanKernels() { return kKernels; }

const ScanKernel& ChosenScanKernel() {
  static const ScanKernel& chosen = kKernels[kKernels[0].supported() ? 0 : 1];
  return chosen;
}
