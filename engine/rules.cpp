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
