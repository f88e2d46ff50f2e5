// The portable kernel: a stretch as eight words, classified in ordinary integer
// arithmetic, for any processor.
#include <bit>
#include <cstring>

#include "program_text.h"
#include "reader.h"
#include "scan_kernel.h"
#include "writer.h"

namespace {
namespace portable {

using Word = std::uint64_t;
constexpr std::size_t kWords = kStretchBytes / sizeof(Word);
constexpr Word kEachByte = 0x0101010101010101;
constexpr Word kLowBits = 0x7F * kEachByte;

// The bytes of a stretch in eight words, byte i of a word in its bits 8i to 8i + 7.
struct Stretch {
  Word words[kWords];
};

// A flag is the top bit of its byte.
using Flags = Stretch;

Stretch Load(const char* bytes) {
  Stretch stretch;
  std::memcpy(stretch.words, bytes, sizeof stretch.words);
  if constexpr (std::endian::native == std::endian::big) {
    for (Word& word : stretch.words) {
      Word reversed = 0;
      for (std::size_t i = 0; i < sizeof word; ++i, word >>= 8)
        reversed = reversed << 8 | (word & 0xFF);
      word = reversed;
    }
  }
  return stretch;
}

// Each sum below stays within its byte, so that every flag is exact.
template <typename FlagOfWord>
Flags EachWord(const Stretch& stretch, FlagOfWord flagOf) {
  Flags flags;
  for (std::size_t i = 0; i < kWords; ++i) flags.words[i] = flagOf(stretch.words[i]);
  return flags;
}

Word Below(Word word, unsigned char bound) {
  return ~(((word & kLowBits) + (0x80 - bound) * kEachByte) | word | kLowBits);
}

Flags Equal(const Stretch& stretch, char byte) {
  return EachWord(stretch, [byte](Word word) {
    const Word difference = word ^ (kEachByte * static_cast<unsigned char>(byte));
    return ~(((difference & kLowBits) + kLowBits) | difference | kLowBits);
  });
}

Flags InRange(const Stretch& stretch, char low, char high) {
  return EachWord(stretch, [low, high](Word word) {
    return Below(word, static_cast<unsigned char>(high + 1)) &
           ~Below(word, static_cast<unsigned char>(low));
  });
}

Flags operator|(const Flags& a, const Flags& b) {
  Flags flags;
  for (std::size_t i = 0; i < kWords; ++i) flags.words[i] = a.words[i] | b.words[i];
  return flags;
}

// The product moves the top bit of each byte of a word into one of eight bits, byte i's
// into bit i, and no two of them collide.
std::uint64_t Bits(const Flags& flags) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kWords; ++i) {
    bits |= ((flags.words[i] >> 7) * 0x0102040810204080 >> 56) << (8 * i);
  }
  return bits;
}

std::size_t BitsSet(std::uint64_t bits) { return static_cast<std::size_t>(std::popcount(bits)); }

#include "scan_stretches.h"

}  // namespace portable

bool Anywhere() { return true; }

}  // namespace

extern const ScanKernel kPortableKernel = {"portable", Anywhere, portable::ClassifyBlock,
                                           portable::AnswerBlock};

std::size_t ClassifyPortably(const char* bytes, std::size_t stretches, ByteMasks* masks,
                             std::uint64_t* stopWordStarts) {
  return portable::ClassifyBlock(bytes, stretches, masks, stopWordStarts);
}
