// Rounds arbitrary text through the C interface (velmora_round, velmora_round_each,
// velmora_count_number) and checks it against a plain reading of what a number is and a
// plain rounding of its digits as a string: the same value, the figures asked for, itself
// when rounded again, nothing written past the room given. The first byte of the input
// chooses the figures, the second the ties and the room; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/velmora.h"

namespace {

void Expect(bool condition) {
  if (!condition) std::abort();
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// A number's value as digits without leading zeros (none for a zero) and the power of ten
// of the last; whether it had an exponent, and whether that was past 18 digits.
struct Value {
  std::string digits;
  std::int64_t lastPlace = 0;
  char sign = 0;
  char letter = 0;
  bool tooLarge = false;
};

// Reads `text` as the header says a number is written, or gives nothing.
std::optional<Value> Read(std::string_view text) {
  Value value;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) value.sign = text[i++];
  std::string digits;
  std::size_t fraction = 0;
  bool point = false;
  for (; i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') {
      point = true;
    } else {
      digits += text[i];
      fraction += point ? 1 : 0;
    }
  }
  if (digits.empty()) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    value.letter = text[i++];
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::string_view rest = text.substr(i);
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), IsDigit)) return std::nullopt;
    rest.remove_prefix(std::min(rest.find_first_not_of('0'), rest.size()));
    value.tooLarge = rest.size() > 18;
    if (!value.tooLarge) exponent = std::stoll(std::string(rest.empty() ? "0" : rest));
    if (negative) exponent = -exponent;
  }
  value.digits = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  value.lastPlace = exponent - static_cast<std::int64_t>(fraction);
  return value;
}

// `value`'s digits rounded to `figures` as a string is rounded by hand.
Value RoundByHand(Value value, std::size_t figures, bool even) {
  std::string& digits = value.digits;
  if (digits.size() <= figures) {
    value.lastPlace -= static_cast<std::int64_t>(figures - digits.size());
    digits.append(figures - digits.size(), '0');
    return value;
  }
  const std::string rest = digits.substr(figures);
  digits.resize(figures);
  value.lastPlace += static_cast<std::int64_t>(rest.size());
  bool up = rest[0] > '5';
  if (rest[0] == '5') {
    const bool aboveHalf = rest.find_first_not_of('0', 1) != std::string::npos;
    up = aboveHalf || !even || (digits.back() - '0') % 2 == 1;
  }
  if (!up) return value;
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i > 0) {
    ++digits[i - 1];
  } else {
    digits = "1" + digits.substr(0, figures - 1);
    ++value.lastPlace;
  }
  return value;
}

// Digits and place with the trailing zeros taken off, for comparing values.
std::pair<std::string, std::int64_t> Normal(const Value& value) {
  std::string digits = value.digits;
  std::int64_t place = value.lastPlace;
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++place;
  }
  return {digits, place};
}

std::string Round(std::string_view text, std::int64_t figures, unsigned flags,
                  std::int64_t* result) {
  *result = velmora_round(text.data(), text.size(), figures, flags, nullptr, 0);
  if (*result < 0 || *result > (1 << 20)) return {};
  std::string rounded(static_cast<std::size_t>(*result), '#');
  Expect(velmora_round(text.data(), text.size(), figures, flags, rounded.data(), rounded.size()) ==
         *result);
  return rounded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int64_t figures = data[0] < 200    ? 1 + data[0] % 50
                               : data[0] < 250  ? 7 * data[0]
                               : data[0] == 250 ? 0
                               : data[0] == 251 ? -1
                               : data[0] == 252 ? VELMORA_LARGEST_EXPONENT
                                                : VELMORA_LARGEST_EXPONENT + data[0] - 252;
  const bool even = (data[1] & 1) != 0;
  const unsigned flags = even ? VELMORA_TIES_TO_EVEN : 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::optional<Value> value = Read(text);
  const std::int32_t own = velmora_count_number(text.data(), text.size());
  Expect((own >= 0) == value.has_value());

  std::int64_t result;
  const std::string rounded = Round(text, figures, flags, &result);
  if (figures < 1 || figures > VELMORA_LARGEST_EXPONENT) {
    Expect(result == VELMORA_BAD_FIGURES);
    return 0;
  }
  if (!value) {
    Expect(result == VELMORA_NOT_A_NUMBER);
    return 0;
  }
  if (value->tooLarge) {
    Expect(result == VELMORA_OUT_OF_RANGE);
    return 0;
  }
  if (value->digits.empty()) {
    Expect(own == 0 && rounded == text);
    return 0;
  }
  if (figures > 100000) {
    // Too long to write out here: the length is the figures and a little more.
    Expect(result == VELMORA_OUT_OF_RANGE ||
           (result > figures && result < figures + static_cast<std::int64_t>(size) + 32));
    return 0;
  }

  const Value expected = RoundByHand(*value, static_cast<std::size_t>(figures), even);
  const std::int64_t firstPlace = expected.lastPlace + figures - 1;
  if (result == VELMORA_OUT_OF_RANGE) {
    Expect(value->letter != 0 &&
           (firstPlace > VELMORA_LARGEST_EXPONENT || firstPlace < -VELMORA_LARGEST_EXPONENT));
    return 0;
  }
  Expect(result >= 0);

  // The value rounded, its sign and letter as typed, its figures those asked for, and
  // itself when rounded again.
  const std::optional<Value> read = Read(rounded);
  Expect(read.has_value() && read->sign == value->sign);
  Expect(Normal(*read) == Normal(expected));
  Expect(value->letter == 0 || read->letter == value->letter);
  Expect(velmora_count_number(rounded.data(), rounded.size()) == figures);
  std::int64_t again;
  Expect(Round(rounded, figures, flags, &again) == rounded);

  // Into less room: the first bytes, and nothing past them.
  const std::size_t capacity = rounded.size() * (data[1] >> 1) / 128;
  std::string room(capacity + 8, '#');
  Expect(velmora_round(text.data(), text.size(), figures, flags, room.data(), capacity) == result);
  Expect(room == rounded.substr(0, capacity) + std::string(8, '#'));

  // In a column, with the text that is its rounding and one that is not a number.
  const char* const numbers[] = {text.data(), "x", rounded.data()};
  const std::size_t lengths[] = {text.size(), 1, rounded.size()};
  std::int64_t results[3];
  std::string column(2 * rounded.size() + 8, '#');
  Expect(velmora_round_each(numbers, lengths, 3, figures, flags, column.data(), capacity,
                            results) == 2 * result);
  Expect(results[0] == result && results[1] == VELMORA_NOT_A_NUMBER && results[2] == result);
  Expect(column.substr(0, capacity) == (rounded + rounded).substr(0, capacity) &&
         column.find_first_not_of('#', capacity) == std::string::npos);
  return 0;
}
