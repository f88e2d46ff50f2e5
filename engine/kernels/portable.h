#pragma once

// The portable kernel: a stretch as eight words, classified in ordinary integer
// arithmetic, for any processor. It is built everywhere, and is the reference the
// others are tested against.
#include <bit>
#include <cstring>

namespace portable {

inline bool RunsHere() { return true; }

using Word = std::uint64_t;
inline constexpr std::size_t kWords = kStretchBytes / sizeof(Word);
inline constexpr Word kEachByte = 0x0101010101010101;
inline constexpr Word kLowBits = 0x7F * kEachByte;

// The bytes of a stretch in eight words, byte i of a word in its bits 8i to 8i + 7.
struct Stretch {
  Word words[kWords];
};

// A flag is the top bit of its byte.
using Flags = Stretch;

inline Stretch Load(const char* bytes) {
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

inline Word Below(Word word, unsigned char bound) {
  return ~(((word & kLowBits) + (0x80 - bound) * kEachByte) | word | kLowBits);
}

inline Flags Equal(const Stretch& stretch, char byte) {
  return EachWord(stretch, [byte](Word word) {
    const Word difference = word ^ (kEachByte * static_cast<unsigned char>(byte));
    return ~(((difference & kLowBits) + kLowBits) | difference | kLowBits);
  });
}

inline Flags InRange(const Stretch& stretch, char low, char high) {
  return EachWord(stretch, [low, high](Word word) {
    return Below(word, static_cast<unsigned char>(high + 1)) &
           ~Below(word, static_cast<unsigned char>(low));
  });
}

inline Flags operator|(const Flags& a, const Flags& b) {
  Flags flags;
  for (std::size_t i = 0; i < kWords; ++i) flags.words[i] = a.words[i] | b.words[i];
  return flags;
}

// The product moves the top bit of each byte of a word into one of eight bits, byte i's
// into bit i, and no two of them collide.
inline std::uint64_t Bits(const Flags& flags) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kWords; ++i) {
    bits |= ((flags.words[i] >> 7) * 0x0102040810204080 >> 56) << (8 * i);
  }
  return bits;
}

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(std::popcount(bits));
}

#include "block_loop.h"

}  // namespace portable
