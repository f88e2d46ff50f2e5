#pragma once

// The portable kernel: a stretch as eight words, in ordinary integer arithmetic and a few
// small tables, for any processor. It is built everywhere, and the others are tested
// against the plain rules as it is.
#include <array>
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

constexpr Lane FromWord(Word word) { return {word & kLowBits, ~word & kTopBits}; }

inline Lane Load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return FromWord(word);
}

// Each sum stays within its byte (seven bits and at most 0x7F), so that every flag is
// exact: a byte of seven bits is `byte` when it and `byte` differ in nothing, which
// adding 0x7F leaves below 0x80.
constexpr Flags Equal(const Lane& lane, char byte) {
  return ~((lane.low ^ kEachByte * static_cast<unsigned char>(byte)) + kLowBits) & lane.ascii;
}

// A byte of seven bits is from `low` to `high` when adding 0x80 - low reaches 0x80 and
// adding 0x80 - high - 1 does not.
constexpr Flags InRange(const Lane& lane, char low, char high) {
  return (lane.low + kEachByte * static_cast<unsigned char>(0x80 - low)) &
         ~(lane.low + kEachByte * static_cast<unsigned char>(0x80 - high - 1)) & lane.ascii;
}

// The product moves the top bit of each byte into one of eight bits, byte i's into bit
// 56 + i, and no two of them collide.
constexpr std::uint64_t Bits(Flags flags) { return flags * 0x0002040810204081 >> 56; }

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

// Its own classification of a stretch, below, chosen over the block loop's, which compares
// words in some thirty operations a word; and the block loop's listing of a stretch's
// counts for processors that count bits in plain arithmetic, a dozen operations a count.
[[gnu::always_inline]] inline stretch_rules::StretchMasks Classify(const char* bytes);
[[gnu::always_inline]] inline std::uint64_t ListCounts(stretch_rules::Mask significant,
                                                       stretch_rules::Mask ends,
                                                       std::int32_t* counts);

#include "block_loop.h"

// What each byte value is, as the comparisons above find it in a word of it (whitespace
// as the block loop's Whitespace): bit 0 whitespace, bit 1 a zero, bit 2 a point.
constexpr unsigned ClassesOf(unsigned char byte) {
  const Lane lane = FromWord(kEachByte * byte);
  return static_cast<unsigned>((Bits(Whitespace(lane)) & 1) | (Bits(Equal(lane, '0')) & 1) << 1 |
                               (Bits(Equal(lane, '.')) & 1) << 2);
}

// For each place in a word of eight bytes and each byte value, the byte's classes in the
// bits of that place: bit `place` if it is whitespace, 8 + `place` a zero, 16 + `place` a
// point. A word's classes are then those of its eight bytes or-ed.
inline constexpr auto kClassesAt = [] {
  std::array<std::array<std::uint32_t, 256>, 8> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned classes = ClassesOf(static_cast<unsigned char>(byte));
    const std::uint32_t inPlaceZero =
        (classes & 1) | (classes >> 1 & 1) << 8 | (classes >> 2) << 16;
    for (unsigned place = 0; place < 8; ++place) table[place][byte] = inPlaceZero << place;
  }
  return table;
}();

// Each byte's classes looked up: two operations a byte (its load, and its classes or-ed
// in), and a few a word to put them in the masks.
[[gnu::always_inline]] inline StretchMasks Classify(const char* bytes) {
  StretchMasks stretch{0, 0, 0};
#pragma GCC unroll 8
  for (std::size_t at = 0; at < kStretchBytes; at += 8) {
    std::uint32_t classes = 0;
    for (std::size_t place = 0; place < 8; ++place) {
      classes |= kClassesAt[place][static_cast<unsigned char>(bytes[at + place])];
    }
    stretch.ends |= Mask{classes & 0xFF} << at;
    stretch.zeros |= Mask{classes >> 8 & 0xFF} << at;
    stretch.points |= Mask{classes >> 16} << at;
  }
  return stretch;
}

[[gnu::always_inline]] inline std::uint64_t ListCounts(Mask significant, Mask ends,
                                                       std::int32_t* counts) {
  return ListCountsByRunningCount(significant, ends, counts);
}

}  // namespace portable
