#include "counting/count.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max();

// A short token is read as one word of eight bytes. A mask marks the bytes of the word
// that match by setting the top bit of each; byte i of the token is bits 8i to 8i+7.
using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr Word kEachByte = 0x0101010101010101;
constexpr Word kTopBits = 0x80 * kEachByte;
constexpr Word kLowBits = 0x7F * kEachByte;

static_assert(kTokenPadding >= kWordBytes);

Word LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, kWordBytes);
  if constexpr (std::endian::native == std::endian::big) {
    Word reversed = 0;
    for (std::size_t i = 0; i < kWordBytes; ++i, word >>= 8) reversed = reversed << 8 | (word & 0xFF);
    word = reversed;
  }
  return word;
}

// Marks the bytes equal to `byte`. The sum cannot carry from one byte into the next,
// so every mark is exact.
Word Equal(Word word, char byte) {
  const Word difference = word ^ (kEachByte * static_cast<unsigned char>(byte));
  return ~(((difference & kLowBits) + kLowBits) | difference | kLowBits);
}

// Where the first marked byte lies, and where the last one ends: 8 and 0 when none is.
// A bit set one place past the marks stands for "none", so the bit counts never see a
// zero word and need no test for it.
std::size_t FirstMarked(Word marks) {
  return (static_cast<std::size_t>(std::countr_zero(marks >> 7 | Word{1} << 63)) + 1) / 8;
}
std::size_t EndOfLastMarked(Word marks) {
  return kWordBytes - (static_cast<std::size_t>(std::countl_zero(marks | 1)) + 1) / 8;
}

// The same rules as below, worked out on the marks of a token of one to eight bytes
// with no branch on what it holds: mixed tokens would make most such branches a guess.
std::int32_t CountShortToken(std::string_view token) {
  const std::size_t length = token.size();
  const Word inToken = ~Word{0} >> (8 * (kWordBytes - length));
  const Word word = LoadWord(token.data());
  const Word nonZeros = (Equal(word, '0') ^ kTopBits) & inToken;
  const Word points = Equal(word, '.') & inToken;

  const std::size_t leadingZeros = std::min(FirstMarked(nonZeros), length);
  const std::size_t point = std::min(FirstMarked(points), length);
  const std::size_t counts[] = {
      // A significant integer part.
      length - 1 - leadingZeros,
      // The integer part is empty or all zeros, so the point is the first byte that is
      // not a zero: the fraction's figures start at the next such byte.
      length - std::min(FirstMarked(nonZeros & (nonZeros - 1)), length),
      // A whole number, or (the last) one made only of zeros.
      std::max(EndOfLastMarked(nonZeros), leadingZeros) - leadingZeros,
      std::max(EndOfLastMarked(nonZeros), leadingZeros) - leadingZeros,
  };
  // The rule is picked by an index made of the two facts that decide it.
  const bool wholeNumber = point == length;
  const bool zeroIntegerPart = point == leadingZeros;
  return static_cast<std::int32_t>(counts[2 * wholeNumber + zeroIntegerPart]);
}

}  // namespace

std::int32_t CountSignificantFigures(std::string_view token) {
  // Each byte is looked at once: the leading zeros, then the integer part up to the
  // first point, then (only where the rules need it) the start of the fraction.
  const std::size_t length = token.size();
  std::size_t i = 0;
  while (i < length && token[i] == '0') ++i;
  const std::size_t leadingZeros = i;

  std::size_t figuresEnd = i;  // one past the last byte that is not a zero
  for (; i < length && token[i] != '.'; ++i) {
    figuresEnd = token[i] == '0' ? figuresEnd : i + 1;
  }

  std::size_t count;
  if (i == length) {
    // A whole number: leading and trailing zeros are only placeholders.
    count = figuresEnd - leadingZeros;
  } else if (i == leadingZeros) {
    // The integer part is empty or all zeros: only the fraction counts, less its own
    // leading zeros; its trailing zeros are measured digits.
    ++i;
    while (i < length && token[i] == '0') ++i;
    count = length - i;
  } else {
    // A significant integer part: every byte counts but the leading zeros and the point.
    count = length - 1 - leadingZeros;
  }

  return static_cast<std::int32_t>(std::min(count, kLargest));
}

std::int32_t CountSignificantFiguresPadded(std::string_view token) {
  // The empty token too goes the long way, which needs no word of it.
  return token.size() - 1 < kWordBytes ? CountShortToken(token) : CountSignificantFigures(token);
}
