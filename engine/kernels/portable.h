#pragma once

// The portable kernel: a stretch as eight words, classified in ordinary integer
// arithmetic, for any processor. It is built everywhere, and the others are tested
// against the plain rules as it is.
#include <bit>
#include <cstring>

namespace portable {

inline bool RunsHere() { return true; }

using Word = std::uint64_t;
inline constexpr std::size_t kLaneBytes = sizeof(Word);
inline constexpr Word kEachByte = 0x0101010101010101;
inline constexpr Word kLowBits = 0x7F * kEachByte;
inline constexpr Word kTopBits = 0x80 * kEachByte;

// Eight bytes in a word, byte i in its bits 8i to 8i + 7: each byte's low seven bits, and
// the top bit of each byte below 0x80 (every byte the kernel looks for is one of those).
struct Lane {
  Word low;
  Word ascii;
};

// A flag is the top bit of its byte.
using Flags = Word;

inline Lane Load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return {word & kLowBits, ~word & kTopBits};
}

// Each sum stays within its byte (seven bits and at most 0x7F), so that every flag is
// exact: a byte of seven bits is `byte` when it and `byte` differ in nothing, which
// adding 0x7F leaves below 0x80.
inline Flags Equal(const Lane& lane, char byte) {
  return ~((lane.low ^ kEachByte * static_cast<unsigned char>(byte)) + kLowBits) & lane.ascii;
}

// A byte of seven bits is from `low` to `high` when adding 0x80 - low reaches 0x80 and
// adding 0x80 - high - 1 does not.
inline Flags InRange(const Lane& lane, char low, char high) {
  return (lane.low + kEachByte * static_cast<unsigned char>(0x80 - low)) &
         ~(lane.low + kEachByte * static_cast<unsigned char>(0x80 - high - 1)) & lane.ascii;
}

// The product moves the top bit of each byte into one of eight bits, byte i's into bit
// 56 + i, and no two of them collide.
inline std::uint64_t Bits(Flags flags) { return flags * 0x0002040810204081 >> 56; }

// Where the processor may have no instruction for it, the library's count would be a
// call: the count in plain arithmetic is inline.
inline std::size_t BitsSet(std::uint64_t bits) {
#if defined(__x86_64__) || defined(__i386__)
  return stretch_rules::BitsSetInArithmetic(bits);
#else
  return static_cast<std::size_t>(std::popcount(bits));
#endif
}

// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

#include "block_loop.h"

}  // namespace portable
