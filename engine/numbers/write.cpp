// A rounded number written so that its own figures are its digits, and the rounding of a
// number's text from reading to writing.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "velmora/numbers.h"

void TextOut::Put(std::string_view text) {
  if (length < capacity) {
    const std::size_t room = capacity - static_cast<std::size_t>(length);
    std::memcpy(bytes + static_cast<std::size_t>(length), text.data(), std::min(room, text.size()));
  }
  length += text.size();
}

void TextOut::Put(char byte) { Put(std::string_view(&byte, 1)); }

void TextOut::PutZeros(std::uint64_t count) {
  if (length < capacity) {
    const std::uint64_t room = capacity - length;
    std::memset(bytes + static_cast<std::size_t>(length), '0',
                static_cast<std::size_t>(std::min(room, count)));
  }
  length += count;
}

namespace {

// Writes digits `from` to `to` of `value`, part by part.
void PutDigits(const Rounded& value, std::uint64_t from, std::uint64_t to, TextOut& out) {
  std::uint64_t at = 0;  // where the part starts among the digits
  const auto put = [&](std::string_view part) {
    const std::uint64_t start = std::max(from, at);
    const std::uint64_t end = std::min(to, at + part.size());
    if (start < end) {
      out.Put(
          part.substr(static_cast<std::size_t>(start - at), static_cast<std::size_t>(end - start)));
    }
    at += part.size();
  };
  put(value.high);
  put(value.low);
  if (value.raised != 0) put(std::string_view(&value.raised, 1));
  const std::uint64_t start = std::max(from, at);
  const std::uint64_t end = std::min(to, at + value.zeros);
  if (start < end) out.PutZeros(end - start);
}

// The letter ('e' where none is given) and the exponent in decimal.
void PutExponent(char letter, std::int64_t exponent, TextOut& out) {
  out.Put(letter != 0 ? letter : 'e');
  char text[24];
  out.Put(std::string_view(
      text,
      static_cast<std::size_t>(std::to_chars(text, text + sizeof text, exponent).ptr - text)));
}

}  // namespace

NumberError WriteNumber(const Rounded& value, char sign, char exponentLetter, TextOut& out) {
  const std::uint64_t figures = value.Size();
  const std::int64_t last = value.lastPlace;
  if (figures == 0) {
    if (last > kLargestExponent) return NumberError::kOutOfRange;
    out.form = WrittenForm::kZero;
    if (sign != 0) out.Put(sign);
    out.Put('0');
    if (last < 0) {
      out.Put('.');
      out.PutZeros(static_cast<std::uint64_t>(-last));
    } else if (last > 0) {
      PutExponent(exponentLetter, last, out);
    }
    return NumberError::kNone;
  }

  // Without an exponent a whole number's trailing zeros are no figures, nor can a point
  // make them so above the ones: a last figure of zero there takes an exponent.
  const bool lastIsZero = value[figures - 1] == '0';
  if (exponentLetter == 0 && !(last > 0 && lastIsZero)) {
    if (sign != 0) out.Put(sign);
    const std::int64_t firstPlace = last + static_cast<std::int64_t>(figures - 1);
    out.form = last < 0     ? WrittenForm::kFraction
               : last > 0   ? WrittenForm::kZeros
               : lastIsZero ? WrittenForm::kPoint
                            : WrittenForm::kWhole;
    if (last >= 0) {
      PutDigits(value, 0, figures, out);
      if (last == 0 && lastIsZero) out.Put('.');
      out.PutZeros(static_cast<std::uint64_t>(last));
    } else if (firstPlace >= 0) {
      const auto whole = static_cast<std::uint64_t>(firstPlace) + 1;
      PutDigits(value, 0, whole, out);
      out.Put('.');
      PutDigits(value, whole, figures, out);
    } else {
      out.Put("0.");
      out.PutZeros(static_cast<std::uint64_t>(-firstPlace - 1));
      PutDigits(value, 0, figures, out);
    }
    return NumberError::kNone;
  }

  const std::int64_t exponent = last + static_cast<std::int64_t>(figures - 1);
  if (exponent > kLargestExponent || exponent < -kLargestExponent) return NumberError::kOutOfRange;
  out.form = exponentLetter != 0 ? WrittenForm::kScientific : WrittenForm::kExponent;
  if (sign != 0) out.Put(sign);
  PutDigits(value, 0, 1, out);
  if (figures > 1) {
    out.Put('.');
    PutDigits(value, 1, figures, out);
  }
  PutExponent(exponentLetter, exponent, out);
  return NumberError::kNone;
}

NumberError RoundNumber(std::string_view text, std::int64_t figures, Ties ties, TextOut& out) {
  if (figures < 1 || figures > kLargestExponent) return NumberError::kBadFigures;
  Number number;
  if (const NumberError error = ReadNumber(text, number); error != NumberError::kNone) {
    return error;
  }
  const Rounded rounded = RoundToFigures(DigitsOf(number), figures, ties);
  if (rounded.IsZero()) {
    out.form = WrittenForm::kZero;
    out.Put(text);
    return NumberError::kNone;
  }
  return WriteNumber(rounded, number.sign, number.exponentLetter, out);
}
