#include "counting/count.h"

#include <algorithm>
#include <cstddef>
#include <limits>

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
