// Rounding on the digits as they are: the digits kept are a view of those given, a carry
// changes one digit and turns the nines it went through into zeros, and nothing is copied.
// Each digit is looked at once at most, so that a number of any length rounds in time
// linear in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velmora/numbers.h"

namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

// The first digit from `from` on that is not `digit`, or digits.Size().
std::size_t FindNot(const Digits& digits, char digit, std::size_t from) {
  if (from < digits.high.size()) {
    const std::size_t found = digits.high.find_first_not_of(digit, from);
    if (found != kNowhere) return found;
    from = digits.high.size();
  }
  const std::size_t found = digits.low.find_first_not_of(digit, from - digits.high.size());
  return found == kNowhere ? digits.Size() : digits.high.size() + found;
}

// The last digit before `end`, and not before `start`, that is not a 9, or kNowhere.
std::size_t FindLastNotNine(const Digits& digits, std::size_t start, std::size_t end) {
  for (std::size_t i = end; i > start; --i) {
    if (digits[i - 1] != '9') return i - 1;
  }
  return kNowhere;
}

// Keeps digits `from` to `to` of `digits`, in the pieces they lie in.
void Keep(const Digits& digits, std::size_t from, std::size_t to, Rounded& rounded) {
  const std::size_t split = digits.high.size();
  if (from < split) rounded.high = digits.high.substr(from, std::min(to, split) - from);
  if (to > split) {
    const std::size_t lowFrom = from > split ? from - split : 0;
    rounded.low = digits.low.substr(lowFrom, to - split - lowFrom);
  }
}

// RoundAtPlace, where `first` is the first digit that is not a zero.
Rounded RoundFrom(const Digits& digits, std::size_t first, std::int64_t place, Ties ties) {
  const std::size_t size = digits.Size();
  Rounded rounded;
  rounded.lastPlace = place;
  if (first == size) return rounded;
  if (place <= digits.lastPlace) {
    Keep(digits, first, size, rounded);
    rounded.zeros = static_cast<std::uint64_t>(digits.lastPlace - place);
    return rounded;
  }
  // The digits from `cut` on lie below the place. Where even the one just below lies
  // above the digits, what is dropped is less than half the place: nothing is left.
  const std::int64_t dropped = place - digits.lastPlace;
  if (dropped > static_cast<std::int64_t>(size)) return rounded;
  const std::size_t cut = size - static_cast<std::size_t>(dropped);
  rounded.dropped = cut;
  const char decider = digits[cut];
  bool up = decider > '5';
  if (decider == '5') {
    const bool odd = cut > 0 && (digits[cut - 1] - '0') % 2 == 1;
    up = ties == Ties::kAwayFromZero || odd || FindNot(digits, '0', cut + 1) < size;
  }
  if (!up) {
    if (first < cut) Keep(digits, first, cut, rounded);
    return rounded;
  }
  const std::size_t raised = first < cut ? FindLastNotNine(digits, first, cut) : kNowhere;
  if (raised == kNowhere) {
    // Nines only, or no figure above the place: a new first digit.
    rounded.raised = '1';
    rounded.zeros = first < cut ? cut - first : 0;
    return rounded;
  }
  Keep(digits, first, raised, rounded);
  rounded.raised = static_cast<char>(digits[raised] + 1);
  rounded.zeros = cut - 1 - raised;
  return rounded;
}

}  // namespace

char Rounded::operator[](std::uint64_t i) const {
  if (i < high.size()) return high[static_cast<std::size_t>(i)];
  i -= high.size();
  if (i < low.size()) return low[static_cast<std::size_t>(i)];
  i -= low.size();
  return raised != 0 && i == 0 ? raised : '0';
}

Rounded RoundAtPlace(const Digits& digits, std::int64_t place, Ties ties) {
  return RoundFrom(digits, FindNot(digits, '0', 0), place, ties);
}

Rounded RoundToFigures(const Digits& digits, std::int64_t figures, Ties ties) {
  const std::size_t first = FindNot(digits, '0', 0);
  if (first == digits.Size()) return RoundFrom(digits, first, digits.lastPlace, ties);
  const std::int64_t firstPlace =
      digits.lastPlace + static_cast<std::int64_t>(digits.Size() - 1 - first);
  Rounded rounded = RoundFrom(digits, first, firstPlace - (figures - 1), ties);
  // A carry into a new first digit: its figures end a place higher.
  if (rounded.Size() > static_cast<std::uint64_t>(figures)) {
    --rounded.zeros;
    ++rounded.lastPlace;
  }
  return rounded;
}
