// A number read on its text, and its figures.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velmora/engine.h"
#include "velmora/numbers.h"

namespace {

bool IsDigit(char byte) { return static_cast<unsigned char>(byte - '0') < 10; }

}  // namespace

NumberError ReadNumber(std::string_view text, Number& number) {
  number = Number{};
  std::size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) number.sign = text[i++];

  const std::size_t start = i;
  std::size_t point = std::string_view::npos;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      anyDigit = true;
    } else if (text[i] == '.' && point == std::string_view::npos) {
      point = i - start;
    } else {
      break;
    }
  }
  if (!anyDigit) return NumberError::kNotANumber;
  number.mantissa = text.substr(start, i - start);
  number.point = point == std::string_view::npos ? number.mantissa.size() : point;
  if (i == text.size()) return NumberError::kNone;

  if (text[i] != 'e' && text[i] != 'E') return NumberError::kNotANumber;
  number.exponentLetter = text[i++];
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return NumberError::kNotANumber;
  // Its digits are all read, whatever their number: past the largest exponent, a text that
  // is not a number is still told from one out of range.
  std::int64_t exponent = 0;
  bool inRange = true;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return NumberError::kNotANumber;
    const int digit = text[i] - '0';
    inRange = inRange && exponent <= (kLargestExponent - digit) / 10;
    if (inRange) exponent = exponent * 10 + digit;
  }
  if (!inRange) return NumberError::kOutOfRange;
  number.exponent = negative ? -exponent : exponent;
  return NumberError::kNone;
}

Digits DigitsOf(const Number& number) {
  Digits digits;
  digits.high = number.mantissa.substr(0, number.point);
  if (number.HasPoint()) digits.low = number.mantissa.substr(number.point + 1);
  digits.lastPlace = number.exponent - static_cast<std::int64_t>(digits.low.size());
  return digits;
}

std::int32_t FiguresOf(const Number& number) { return CountSignificantFigures(number.mantissa); }
