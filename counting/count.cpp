#include "counting/count.h"

#include <algorithm>
#include <cstddef>
#include <limits>

std::int32_t CountSignificantFigures(std::string_view token) {
  constexpr auto kNone = std::string_view::npos;
  const std::size_t lead = std::min(token.find_first_not_of('0'), token.size());
  // Leading zeros hold no point, so the search for it can start after them.
  const std::size_t point = token.find('.', lead);

  std::size_t count;
  if (point == kNone) {
    // A whole number: leading and trailing zeros are only placeholders. The trailing run
    // stops at the last non-zero byte, which is never inside the leading zeros.
    const std::size_t lastFigure = token.find_last_not_of('0');
    count = lastFigure == kNone ? 0 : lastFigure + 1 - lead;
  } else if (point == lead) {
    // The integer part is empty or all zeros: only the fraction counts, less its own
    // leading zeros; its trailing zeros are measured digits.
    const std::size_t firstFigure = token.find_first_not_of('0', point + 1);
    count = firstFigure == kNone ? 0 : token.size() - firstFigure;
  } else {
    // A significant integer part: every byte counts but the leading zeros and the point.
    count = token.size() - 1 - lead;
  }

  constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::min(count, kLargest));
}
