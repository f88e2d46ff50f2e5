// Byte classification eight bytes at a time in ordinary integer arithmetic, and bit
// counts as the compiler makes them, for any processor.
#include <bit>
#include <cstring>

#include "scan_kernel.h"

namespace {

using Word = std::uint64_t;
constexpr Word kEachByte = 0x0101010101010101;
constexpr Word kLowBits = 0x7F * kEachByte;

Word LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    Word reversed = 0;
    for (std::size_t i = 0; i < sizeof word; ++i, word >>= 8)
      reversed = reversed << 8 | (word & 0xFF);
    word = reversed;
  }
  return word;
}

// Each of these sets the top bit of every byte of `word` that it looks for. No sum can
// carry from one byte into the next, so every mark is exact.
Word MarkEqual(Word word, unsigned char byte) {
  const Word difference = word ^ (kEachByte * byte);
  return ~(((difference & kLowBits) + kLowBits) | difference | kLowBits);
}

Word MarkBelow(Word word, unsigned char bound) {
  return ~(((word & kLowBits) + (0x80 - bound) * kEachByte) | word | kLowBits);
}

// Gathers the top bit of each byte into eight bits, byte i's into bit i: the product
// moves each into place and no two of them collide.
std::uint64_t Gather(Word marks) { return (marks >> 7) * 0x0102040810204080 >> 56; }

bool ClassifyWords(const char* bytes, std::size_t stretches, char byte, ByteMasks* masks,
                   std::uint64_t* marked) {
  Word nuls = 0;
  for (std::size_t stretch = 0; stretch < stretches; ++stretch) {
    ByteMasks stretchMasks{};
    std::uint64_t stretchMarked = 0;
    for (unsigned part = 0; part < kStretchBytes / sizeof(Word); ++part, bytes += sizeof(Word)) {
      const Word word = LoadWord(bytes);
      const Word isNul = MarkEqual(word, 0);
      const Word ends =
          (MarkBelow(word, '\r' + 1) & ~MarkBelow(word, '\t')) | isNul | MarkEqual(word, ' ');
      nuls |= isNul;
      stretchMasks.ends |= Gather(ends) << (8 * part);
      stretchMasks.zeros |= Gather(MarkEqual(word, '0')) << (8 * part);
      stretchMasks.points |= Gather(MarkEqual(word, '.')) << (8 * part);
      stretchMarked |= Gather(MarkEqual(word, static_cast<unsigned char>(byte))) << (8 * part);
    }
    masks[stretch] = stretchMasks;
    marked[stretch] = stretchMarked;
  }
  return nuls != 0;
}

char* WriteAnswers(std::uint64_t tokenEnds, std::uint64_t significant, MarksCounted& done,
                   char* next) {
  return WriteStretchAnswers(tokenEnds, significant, done, next, [](std::uint64_t bits) {
    return static_cast<std::size_t>(std::popcount(bits));
  });
}

bool Anywhere() { return true; }

constexpr ScanKernel kKernel = {"portable", Anywhere, ClassifyWords, WriteAnswers};

}  // namespace

std::span<const ScanKernel> ScanKernels() { return {&kKernel, 1}; }

const ScanKernel& ChosenScanKernel() { return kKernel; }
