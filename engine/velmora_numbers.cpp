// The C interface to numbers: their figures, and their rounding, one at a time or a
// column at once, written into the caller's room.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velmora/engine.h"
#include "velmora/numbers.h"
#include "velmora/velmora.h"

namespace {

std::string_view Text(const char* bytes, std::size_t length) {
  return length == 0 ? std::string_view() : std::string_view(bytes, length);
}

Ties TiesOf(unsigned flags) {
  return (flags & VELMORA_TIES_TO_EVEN) != 0 ? Ties::kToEven : Ties::kAwayFromZero;
}

// Where digit `i` of `digits` lies in `text`, which they are views of.
std::int64_t OffsetOf(const Digits& digits, std::size_t i, std::string_view text) {
  const char* digit = i < digits.high.size() ? digits.high.data() + i
                                             : digits.low.data() + (i - digits.high.size());
  return digit - text.data();
}

// The first digit of `digits` that is not a zero, or their size.
std::size_t FirstFigure(const Digits& digits) {
  std::size_t i = 0;
  while (i < digits.Size() && digits[i] == '0') ++i;
  return i;
}

}  // namespace

extern "C" {

int32_t velmora_count_number(const char* number, size_t length) {
  Number read;
  if (ReadNumber(Text(number, length), read) == NumberError::kNotANumber) {
    return VELMORA_NOT_A_NUMBER;
  }
  return FiguresOf(read);
}

void velmora_count_number_each(const char* const* numbers, const size_t* lengths, size_t count,
                               int32_t* figures) {
  // Each number read, then the mantissas counted at once, as a column of tokens is.
  constexpr size_t kBatch = 1024;
  const char* mantissas[kBatch];
  size_t sizes[kBatch];
  for (size_t first = 0; first < count; first += kBatch) {
    const size_t batch = count - first < kBatch ? count - first : kBatch;
    for (size_t i = 0; i < batch; ++i) {
      Number read;
      const bool isNumber = ReadNumber(Text(numbers[first + i], lengths[first + i]), read) !=
                            NumberError::kNotANumber;
      mantissas[i] = read.mantissa.data();
      sizes[i] = isNumber ? read.mantissa.size() : 0;
      figures[first + i] = isNumber ? 0 : VELMORA_NOT_A_NUMBER;
    }
    int32_t counts[kBatch];
    CountEachToken(mantissas, sizes, batch, counts);
    for (size_t i = 0; i < batch; ++i) {
      if (figures[first + i] == 0) figures[first + i] = counts[i];
    }
  }
}

int64_t velmora_round(const char* number, size_t length, int64_t figures, unsigned flags,
                      char* rounded, size_t capacity) {
  TextOut out{rounded, capacity};
  const NumberError error = RoundNumber(Text(number, length), figures, TiesOf(flags), out);
  return error == NumberError::kNone ? static_cast<int64_t>(out.length)
                                     : static_cast<int64_t>(error);
}

int64_t velmora_round_each(const char* const* numbers, const size_t* lengths, size_t count,
                           int64_t figures, unsigned flags, char* rounded, size_t capacity,
                           int64_t* results) {
  if (figures < 1 || figures > kLargestExponent) return VELMORA_BAD_FIGURES;
  const Ties ties = TiesOf(flags);
  TextOut out{rounded, capacity};
  for (size_t i = 0; i < count; ++i) {
    const std::uint64_t before = out.length;
    const NumberError error = RoundNumber(Text(numbers[i], lengths[i]), figures, ties, out);
    results[i] = error == NumberError::kNone ? static_cast<int64_t>(out.length - before)
                                             : static_cast<int64_t>(error);
  }
  return static_cast<int64_t>(out.length);
}

int64_t velmora_explain_round(const char* number, size_t length, int64_t figures, unsigned flags,
                              velmora_rounding* rounding) {
  const std::string_view text = Text(number, length);
  if (figures < 1 || figures > kLargestExponent) return VELMORA_BAD_FIGURES;
  Number read;
  if (const NumberError error = ReadNumber(text, read); error != NumberError::kNone) {
    return static_cast<int64_t>(error);
  }
  const Digits digits = DigitsOf(read);
  const Rounded rounded = RoundToFigures(digits, figures, TiesOf(flags));
  TextOut out;
  if (const NumberError error = RoundNumber(text, figures, TiesOf(flags), out);
      error != NumberError::kNone) {
    return static_cast<int64_t>(error);
  }
  velmora_rounding how{
      -1, -1, 0, 0, rounded.lastPlace, VELMORA_ALL_KEPT, static_cast<int32_t>(out.form)};
  if (!rounded.IsZero()) {
    const std::size_t first = FirstFigure(digits);
    const std::size_t kept = rounded.high.size() + rounded.low.size();
    how.first = OffsetOf(digits, first, text);
    if (rounded.dropped == Rounded::kNoneDropped) {
      how.added = static_cast<int64_t>(rounded.zeros);
    } else {
      const std::size_t cut = rounded.dropped;
      how.decider = OffsetOf(digits, cut, text);
      std::size_t after = cut + 1;
      while (after < digits.Size() && digits[after] == '0') ++after;
      const bool tie = digits[cut] == '5' && after == digits.Size();
      const bool up = rounded.raised != 0;
      if (up && kept == 0 && digits[first] == '9') {
        how.outcome = VELMORA_NEW_DIGIT;
        how.carried = static_cast<int64_t>(cut - first);
      } else {
        how.outcome = tie  ? (up ? VELMORA_TIE_UP : VELMORA_TIE_DOWN)
                      : up ? VELMORA_UP
                           : VELMORA_DOWN;
        if (up) how.carried = static_cast<int64_t>(cut - 1 - (first + kept));
      }
    }
  }
  *rounding = how;
  return static_cast<int64_t>(out.length);
}

}  // extern "C"
