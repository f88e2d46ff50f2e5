#include <algorithm>
#include <cstddef>
#include <limits>

#include "velmora/engine.h"

namespace {

constexpr std::uint64_t kLargestCount = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturated(std::uint64_t count) {
  return static_cast<std::int32_t>(std::min(count, kLargestCount));
}

}  // namespace

namespace {

// The places in a token that its count turns on, each byte looked at once.
struct TokenReading {
  std::size_t length;
  std::size_t leadingZeros;   // the zeros it starts with
  std::size_t point;          // the first point, or the length when there is none
  std::size_t figuresEnd;     // one past the last byte before the point that is not a zero
  std::size_t fractionZeros;  // the zeros right after the point, read only when the part
                              // before the point is empty or zero
  bool WholeNumber() const { return point == length; }
  bool ZeroIntegerPart() const { return point == leadingZeros; }
};

TokenReading Read(std::string_view token) {
  TokenReading reading{token.size(), 0, 0, 0, 0};
  std::size_t i = 0;
  while (i < token.size() && token[i] == '0') ++i;
  reading.leadingZeros = i;
  reading.figuresEnd = i;
  for (; i < token.size() && token[i] != '.'; ++i) {
    if (token[i] != '0') reading.figuresEnd = i + 1;
  }
  reading.point = i;
  if (i < token.size() && reading.ZeroIntegerPart()) {
    while (i + 1 < token.size() && token[i + 1] == '0') ++i;
    reading.fractionZeros = i - reading.point;
  }
  return reading;
}

std::size_t CountOf(const TokenReading& token) {
  // A whole number: leading and trailing zeros are only placeholders.
  if (token.WholeNumber()) return token.figuresEnd - token.leadingZeros;
  // The integer part is empty or all zeros: only the fraction counts, less its own
  // leading zeros; its trailing zeros are measured digits.
  if (token.ZeroIntegerPart()) return token.length - token.point - 1 - token.fractionZeros;
  // A significant integer part: every byte counts but the leading zeros and the point.
  return token.length - 1 - token.leadingZeros;
}

}  // namespace

std::int32_t CountSignificantFigures(std::string_view token) {
  return Saturated(CountOf(Read(token)));
}

std::int32_t ExplainSignificantFigures(std::string_view token, ByteReason* reasons) {
  const TokenReading reading = Read(token);
  for (std::size_t i = 0; i < token.size(); ++i) {
    ByteReason reason =
        token[i] >= '0' && token[i] <= '9' ? ByteReason::kDigit : ByteReason::kOther;
    if (i < reading.leadingZeros) {
      reason = ByteReason::kLeadingZero;
    } else if (i == reading.point) {
      reason = ByteReason::kPoint;
    } else if (i > reading.point && i <= reading.point + reading.fractionZeros) {
      reason = ByteReason::kZeroAfterPoint;
    } else if (reading.WholeNumber() && i >= reading.figuresEnd) {
      reason = ByteReason::kTrailingZero;
    }
    reasons[i] = reason;
  }
  return Saturated(CountOf(reading));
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

// Marks the significant bytes of every token in `count` stretches, all at once, with no
// branch on what they hold. Every token must end within the stretches.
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

// The bits of a stretch for the bytes from `from` to `to`, both within 0 to 64.
Mask Between(std::size_t from, std::size_t to) {
  const Mask belowTo = to == kStretchBytes ? ~Mask{0} : (Mask{1} << to) - 1;
  return from == kStretchBytes ? 0 : belowTo & ~Mask{0} << from;
}

// Calls `visit(stretch, bits)` for each stretch that holds bytes from `from` to `to`, with
// the bits of those bytes.
template <typename Visit>
void ForEachStretch(std::size_t from, std::size_t to, Visit visit) {
  for (std::size_t stretch = from / kStretchBytes; stretch * kStretchBytes < to; ++stretch) {
    const std::size_t start = stretch * kStretchBytes;
    visit(stretch,
          Between(std::max(from, start) - start, std::min(to, start + kStretchBytes) - start));
  }
}

// Makes the bytes from `from` to `to` end tokens.
void MarkEnds(ByteMasks* masks, std::size_t from, std::size_t to) {
  ForEachStretch(from, to,
                 [masks](std::size_t stretch, Mask bits) { masks[stretch].ends |= bits; });
}

// Where the first byte that ends a token lies; there is one at `size` or before.
std::size_t FirstEnd(const ByteMasks* masks, std::size_t size) {
  std::size_t stretch = 0;
  while (masks[stretch].ends == 0 && stretch < size / kStretchBytes) ++stretch;
  return stretch * kStretchBytes + static_cast<std::size_t>(std::countr_zero(masks[stretch].ends));
}

// Where the token that reaches `size` starts (one past the last end before it), or
// `size` when the byte before it ends a token.
std::size_t LastTokenStart(const ByteMasks* masks, std::size_t size) {
  if (size == 0) return 0;
  std::size_t stretch = (size - 1) / kStretchBytes;
  Mask ends = masks[stretch].ends & Between(0, size - stretch * kStretchBytes);
  while (ends == 0 && stretch > 0) ends = masks[--stretch].ends;
  return ends == 0 ? 0 : stretch * kStretchBytes + static_cast<std::size_t>(std::bit_width(ends));
}

// Takes the bytes from `from` to `to` into `token`, from their masks.
void Tally(RunningToken& token, const ByteMasks* masks, std::size_t from, std::size_t to) {
  constexpr std::uint64_t kNone = RunningToken::kNone;
  // A byte at `at` in the block lies at `at + shift` in the token.
  const std::uint64_t shift = token.length - from;
  ForEachStretch(from, to, [&token, masks, shift](std::size_t stretch, Mask bytes) {
    const std::uint64_t start = stretch * kStretchBytes + shift;
    const Mask nonZeros = bytes & ~masks[stretch].zeros;
    if (token.firstNonZero == kNone && nonZeros != 0) {
      token.firstNonZero = start + static_cast<std::uint64_t>(std::countr_zero(nonZeros));
    }
    Mask fraction = bytes;
    if (token.point == kNone) {
      const Mask points = bytes & masks[stretch].points;
      const Mask firstPoint = points & -points;
      const Mask integerFigures = nonZeros & (firstPoint - 1);
      if (integerFigures != 0) {
        token.integerEnd = start + static_cast<std::uint64_t>(std::bit_width(integerFigures));
      }
      if (points == 0) return;
      token.point = start + static_cast<std::uint64_t>(std::countr_zero(points));
      fraction &= ~(firstPoint | (firstPoint - 1));
    }
    const Mask fractionFigures = fraction & nonZeros;
    if (token.fractionStart == kNone && fractionFigures != 0) {
      token.fractionStart = start + static_cast<std::uint64_t>(std::countr_zero(fractionFigures));
    }
  });
  token.length += to - from;
}

std::int32_t CountOf(const RunningToken& token) {
  constexpr std::uint64_t kNone = RunningToken::kNone;
  const std::uint64_t leadingZeros = std::min(token.firstNonZero, token.length);
  if (token.point == kNone) {
    // A whole number: from the first figure to the end of the last.
    return Saturated(token.firstNonZero == kNone ? 0 : token.integerEnd - leadingZeros);
  }
  if (token.point == leadingZeros) {
    // The integer part is empty or all zeros: the fraction from its first figure.
    return Saturated(token.fractionStart == kNone ? 0 : token.length - token.fractionStart);
  }
  return Saturated(token.length - 1 - leadingZeros);
}

}  // namespace

StretchCount MarkBlock(RunningToken& running, ByteMasks* masks, std::size_t size, bool last,
                       Mask* significant) {
  const std::size_t stretches = StretchesOf(size);
  MarkEnds(masks, size, stretches * kStretchBytes);

  // The token running in from the block before ends at the block's first end, unless
  // it runs on past this block too.
  StretchCount start;
  std::size_t runningInEnd = 0;
  if (running.length != 0) {
    runningInEnd = FirstEnd(masks, size);
    if (runningInEnd == size && !last) {
      Tally(running, masks, 0, size);
      MarkEnds(masks, 0, size);
      std::fill(significant, significant + stretches, Mask{0});
      return start;
    }
    Tally(running, masks, 0, runningInEnd);
    // Counted with the block's first token end: its count is all it adds to the marks.
    start.counted = 0 - static_cast<std::size_t>(CountOf(running));
    start.tokenRunsIn = 1;
    running = {};
  }

  if (!last) {
    const std::size_t runningOnStart = LastTokenStart(masks, size);
    if (runningOnStart != size) {
      Tally(running, masks, runningOnStart, size);
      MarkEnds(masks, runningOnStart, size);
    }
  }

  MarkSignificantFigures(masks, stretches, significant);
  // The marks of what the running-in token has here stand for the whole of it.
  ForEachStretch(0, runningInEnd,
                 [significant](std::size_t stretch, Mask bits) { significant[stretch] &= ~bits; });
  return start;
}
