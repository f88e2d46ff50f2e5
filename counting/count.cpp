#include "counting/count.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// A short token is read as two words of eight bytes and worked on as a mask of bits,
// one for each byte: bit i stands for byte i.
using Word = std::uint64_t;
using ByteMask = std::uint32_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr std::size_t kShortToken = 2 * kWordBytes;
constexpr Word kEachByte = 0x0101010101010101;
constexpr Word kLowBits = 0x7F * kEachByte;

static_assert(kTokenPadding >= kShortToken);

Word LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, kWordBytes);
  if constexpr (std::endian::native == std::endian::big) {
    Word reversed = 0;
    for (std::size_t i = 0; i < kWordBytes; ++i, word >>= 8)
      reversed = reversed << 8 | (word & 0xFF);
    word = reversed;
  }
  return word;
}

// Sets the top bit of each byte of `word` that equals `byte`; the sum cannot carry from
// one byte into the next, so every mark is exact. Then gathers those top bits into the
// low eight bits: the product moves each into place and no two of them collide.
ByteMask Equal(Word word, char byte) {
  const Word difference = word ^ (kEachByte * static_cast<unsigned char>(byte));
  const Word marks = ~(((difference & kLowBits) + kLowBits) | difference | kLowBits);
  return static_cast<ByteMask>((marks >> 7) * 0x0102040810204080 >> 56);
}

// A short token's sixteen bytes, read once for all the masks made of them.
struct ShortTokenWords {
  Word low;
  Word high;
};

ShortTokenWords LoadShortToken(const char* bytes) {
  return {LoadWord(bytes), LoadWord(bytes + kWordBytes)};
}

ByteMask Equal(ShortTokenWords words, char byte) {
  return Equal(words.low, byte) | Equal(words.high, byte) << kWordBytes;
}

// The rules of CountSignificantFigures, worked out on the masks of a token of one to
// sixteen bytes with no branch on what it holds: in a mix of tokens, most such branches
// would be guessed wrongly.
std::int32_t CountShortToken(std::string_view token) {
  const std::size_t length = token.size();
  const ByteMask past = ByteMask{1} << length;  // stands for "none" in a search
  const ShortTokenWords words = LoadShortToken(token.data());
  const ByteMask nonZeros = ~Equal(words, '0') & (past - 1);
  const ByteMask points = Equal(words, '.') & (past - 1);

  const auto first = [past](ByteMask bytes) {
    return static_cast<std::size_t>(std::countr_zero(bytes | past));
  };
  const std::size_t leadingZeros = first(nonZeros);
  const std::size_t point = first(points);
  const std::size_t endOfLastNonZero = static_cast<std::size_t>(std::bit_width(nonZeros));

  const std::size_t counts[] = {
      // A significant integer part.
      length - 1 - leadingZeros,
      // The integer part is empty or all zeros, so the point is the first byte that is
      // not a zero: the fraction's figures start at the next such byte.
      length - first(nonZeros & (nonZeros - 1)),
      // A whole number.
      endOfLastNonZero - leadingZeros,
      // A whole number made only of zeros.
      0,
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

  constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::min(count, kLargest));
}

std::int32_t CountSignificantFiguresPadded(std::string_view token) {
  // The empty token too goes the long way, which needs no word of it.
  return token.size() - 1 < kShortToken ? CountShortToken(token) : CountSignificantFigures(token);
}
