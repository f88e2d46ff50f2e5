// The C interface to numbers: their figures, and their rounding, one at a time or a
// column at once, written into the caller's room.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velmora/numbers.h"
#include "velmora/velmora.h"

namespace {

std::string_view Text(const char* bytes, std::size_t length) {
  return length == 0 ? std::string_view() : std::string_view(bytes, length);
}

Ties TiesOf(unsigned flags) {
  return (flags & VELMORA_TIES_TO_EVEN) != 0 ? Ties::kToEven : Ties::kAwayFromZero;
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
  for (size_t i = 0; i < count; ++i) figures[i] = velmora_count_number(numbers[i], lengths[i]);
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

}  // extern "C"
