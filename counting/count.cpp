#include "counting/count.h"

#include <algorithm>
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

namespace {

using Mask = std::uint64_t;

// Adds as the words of one long number are added, the carry going on to the next word.
Mask AddWithCarry(Mask a, Mask b, bool& carry) {
  const Mask sum = a + b;
  const Mask total = sum + Mask{carry};
  carry = sum < a || total < sum;
  return total;
}

// The runs of `bits` that begin at `seeds` (each seed one of `bits`): a carry from each
// seed runs through its run and stops at the first byte after it, leaving the run clear.
Mask RunsFrom(Mask bits, Mask seeds, bool& carry) {
  return bits & ~AddWithCarry(bits, seeds, carry);
}

// The stretch with its bytes in reverse order, for runs that go from a token's end back.
Mask Reversed(Mask bits) {
  bits = (bits >> 1 & 0x5555555555555555) | (bits & 0x5555555555555555) << 1;
  bits = (bits >> 2 & 0x3333333333333333) | (bits & 0x3333333333333333) << 2;
  bits = (bits >> 4 & 0x0F0F0F0F0F0F0F0F) | (bits & 0x0F0F0F0F0F0F0F0F) << 4;
  bits = (bits >> 8 & 0x00FF00FF00FF00FF) | (bits & 0x00FF00FF00FF00FF) << 8;
  bits = (bits >> 16 & 0x0000FFFF0000FFFF) | (bits & 0x0000FFFF0000FFFF) << 16;
  return bits >> 32 | bits << 32;
}

}  // namespace

void MarkSignificantFigures(const ByteMasks* stretches, std::size_t count, Mask* significant) {
  // First, from the last stretch back, the trailing zeros of every token: the run of
  // zeros that ends at its last byte.
  bool trailingCarry = false;
  Mask figuresAfter = 0;  // whether the byte after the stretch is a figure, in bit 0
  for (std::size_t i = count; i-- > 0;) {
    const Mask figures = ~stretches[i].ends;
    const Mask lastBytes = figures & ~(figures >> 1 | figuresAfter << 63);
    const Mask zeros = stretches[i].zeros & figures;
    significant[i] =
        Reversed(RunsFrom(Reversed(zeros), Reversed(lastBytes & zeros), trailingCarry));
    figuresAfter = figures & 1;
  }

  // Then, from the first stretch on, the rest of the rules, which all go forward from a
  // token's start. Each bit of `before` is the last bit of a mask of the stretch before.
  struct {
    bool leadingZeros = false, fromFirstFigure = false, integerPart = false, fromPoint = false,
         fractionZeros = false;
  } carry;
  struct {
    Mask figures = 0, leadingZeros = 0, zeroIntegerPoints = 0;
  } before;
  for (std::size_t i = 0; i < count; ++i) {
    const Mask figures = ~stretches[i].ends;
    const Mask zeros = stretches[i].zeros & figures;
    const Mask points = stretches[i].points & figures;
    const Mask nonZeros = figures & ~zeros;
    const Mask notPoints = figures & ~points;
    const Mask starts = figures & ~(figures << 1 | before.figures);

    const Mask leadingZeros = RunsFrom(zeros, starts & zeros, carry.leadingZeros);
    const Mask firstNonZeros = nonZeros & (starts | leadingZeros << 1 | before.leadingZeros);
    // The first point comes where the run of other figures from the first non-zero ends,
    // or is that first non-zero itself, when the integer part is empty or all zeros.
    const Mask pastIntegerPart =
        AddWithCarry(notPoints, firstNonZeros & notPoints, carry.integerPart);
    const Mask firstPoints = points & (pastIntegerPart | firstNonZeros);
    const Mask fromPoint = RunsFrom(figures, firstPoints, carry.fromPoint);
    const Mask zeroIntegerPoints = firstPoints & firstNonZeros;
    const Mask fractionZeros = RunsFrom(
        zeros, (zeroIntegerPoints << 1 | before.zeroIntegerPoints) & zeros, carry.fractionZeros);
    // Trailing zeros count only after a point.
    const Mask wholeNumberTrailingZeros = significant[i] & ~fromPoint;

    // Every byte after the leading zeros counts but those.
    significant[i] =
        figures & ~leadingZeros & ~firstPoints & ~fractionZeros & ~wholeNumberTrailingZeros;
    before.figures = figures >> 63;
    before.leadingZeros = leadingZeros >> 63;
    before.zeroIntegerPoints = zeroIntegerPoints >> 63;
  }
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
