#include "counting/count.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint64_t kLargestCount = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturated(std::uint64_t count) {
  return static_cast<std::int32_t>(std::min(count, kLargestCount));
}

// A long token is mostly long runs of zeros or of figures: runs of zeros are passed a
// word at a time.
using Word = std::uint64_t;
constexpr Word kZerosWord = 0x3030303030303030;

bool IsZerosWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word == kZerosWord;
}

// Where the first byte other than '0' at or after `from` lies, or npos.
std::size_t FindFirstNonZero(std::string_view piece, std::size_t from) {
  while (from + sizeof(Word) <= piece.size() && IsZerosWord(piece.data() + from)) {
    from += sizeof(Word);
  }
  return piece.find_first_not_of('0', from);
}

// Where the last byte other than '0' lies, or npos.
std::size_t FindLastNonZero(std::string_view piece) {
  std::size_t end = piece.size();
  while (end >= sizeof(Word) && IsZerosWord(piece.data() + end - sizeof(Word))) {
    end -= sizeof(Word);
  }
  return piece.substr(0, end).find_last_not_of('0');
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
  return Saturated(count);
}

std::int32_t CountSignificantFigures(TokenMasks token) {
  using Mask = std::uint64_t;
  const unsigned length = token.length;
  const Mask past = Mask{1} << length;  // stands for "none" in a search
  const Mask nonZeros = ~token.zeros & (past - 1);
  const Mask points = token.points & (past - 1);

  const auto first = [past](Mask bytes) {
    return static_cast<unsigned>(std::countr_zero(bytes | past));
  };
  const unsigned leadingZeros = first(nonZeros);
  const unsigned point = first(points);
  const unsigned endOfLastNonZero = static_cast<unsigned>(std::bit_width(nonZeros));

  const unsigned counts[] = {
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

void TallyPiece(TokenTally& tally, std::string_view piece) {
  constexpr std::size_t npos = std::string_view::npos;
  const std::uint64_t start = tally.length;
  tally.length += piece.size();

  if (tally.firstNonZero == TokenTally::kNone) {
    const std::size_t nonZero = FindFirstNonZero(piece, 0);
    if (nonZero != npos) tally.firstNonZero = start + nonZero;
  }
  std::size_t fractionOffset = 0;  // where in the piece the fraction starts
  if (tally.point == TokenTally::kNone) {
    const std::size_t point = piece.find('.');
    const std::size_t lastFigure = FindLastNonZero(piece.substr(0, point));
    if (lastFigure != npos) tally.integerEnd = start + lastFigure + 1;
    if (point == npos) return;
    tally.point = start + point;
    fractionOffset = point + 1;
  }
  if (tally.fractionStart == TokenTally::kNone) {
    const std::size_t figure = FindFirstNonZero(piece, fractionOffset);
    if (figure != npos) tally.fractionStart = start + figure;
  }
}

std::int32_t CountSignificantFigures(const TokenTally& tally) {
  constexpr std::uint64_t kNone = TokenTally::kNone;
  const std::uint64_t leadingZeros = std::min(tally.firstNonZero, tally.length);
  if (tally.point == kNone) {
    // A whole number: from the first figure to the end of the last.
    return Saturated(tally.firstNonZero == kNone ? 0 : tally.integerEnd - leadingZeros);
  }
  if (tally.point == leadingZeros) {
    // The integer part is empty or all zeros: the fraction from its first figure.
    return Saturated(tally.fractionStart == kNone ? 0 : tally.length - tally.fractionStart);
  }
  return Saturated(tally.length - 1 - leadingZeros);
}
