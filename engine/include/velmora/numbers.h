#pragma once

// Numbers, read on their text exactly as typed: an optional sign, digits with an optional
// point, an optional exponent. Their figures (by the counter's rules), rounding at a figure
// or at a place, and the written form, all on the digits themselves: nothing is converted
// to binary floating point, and no digit is copied until it is written.

#include <cstddef>
#include <cstdint>
#include <string_view>

/// The largest exponent held, as typed or as a rounded number would be written with: 18
/// digits. The figures asked of a rounding are bounded the same.
inline constexpr std::int64_t kLargestExponent = 999'999'999'999'999'999;

/// What reading, rounding or writing a number can run into; the values are the C
/// interface's.
enum class NumberError : std::int8_t {
  kNone = 0,
  kNotANumber = -1,  // the text is not a number
  kBadFigures = -2,  // figures below 1, or above kLargestExponent
  kOutOfRange = -3,  // an exponent past kLargestExponent, as typed or as it would be written
};

/// Decimal digits, the most significant first, in one or two pieces of text (a number's
/// digits either side of its point), and the power of ten of the last.
struct Digits {
  std::string_view high;
  std::string_view low;
  std::int64_t lastPlace = 0;

  std::size_t Size() const { return high.size() + low.size(); }
  char operator[](std::size_t i) const { return i < high.size() ? high[i] : low[i - high.size()]; }
};

/// A number as typed, its parts views into the text it was read from.
struct Number {
  char sign = 0;              // '+' or '-' as typed, or 0
  std::string_view mantissa;  // its digits and point, without sign or exponent: "1.20"
  std::size_t point = 0;      // where the point lies in `mantissa`, or its size when none
  char exponentLetter = 0;    // 'e' or 'E' as typed, or 0 when it has no exponent
  std::int64_t exponent = 0;  // the exponent's value, 0 without one

  bool HasPoint() const { return point < mantissa.size(); }
};

/// Reads `text` as a number into `number`. kNotANumber for any other text (a space, a
/// comma, a second point, "inf"...); kOutOfRange when its exponent is past
/// kLargestExponent, its other parts read (its figures can still be counted).
NumberError ReadNumber(std::string_view text, Number& number);

/// A number's digits, and the power of ten of the last: its exponent less the digits after
/// the point.
Digits DigitsOf(const Number& number);

/// A number's figures: its mantissa without the sign, counted by CountSignificantFigures
/// (none when its digits are all zeros).
std::int32_t FiguresOf(const Number& number);

/// Which way a value halfway between the two nearest is rounded.
enum class Ties : std::uint8_t {
  kAwayFromZero,  // up in magnitude, as schools teach
  kToEven,        // to the one whose last digit is even
};

/// A value rounded, in three parts: digits kept as they were, from the first that is not a
/// zero; then the digit after them that a carry stopped in, raised by one; then zeros, those
/// a carry went through and those past the digits rounded. No digits at all is a zero.
struct Rounded {
  std::string_view high;  // the digits kept, in the pieces they were in
  std::string_view low;
  char raised = 0;  // the digit a carry stopped in, or 0
  std::uint64_t zeros = 0;
  std::int64_t lastPlace = 0;  // the power of ten of the last digit (a zero: of its place)
  // For an explanation: the first digit dropped (its index in the digits rounded), which
  // decided the rounding, or kNoneDropped.
  static constexpr std::size_t kNoneDropped = ~std::size_t{0};
  std::size_t dropped = kNoneDropped;

  std::uint64_t Size() const { return high.size() + low.size() + (raised != 0) + zeros; }
  bool IsZero() const { return Size() == 0; }
  /// The digit at `i`, from the first.
  char operator[](std::uint64_t i) const;
};

/// Rounds `digits` at 10^`place`: the digit there is the last kept, and zeros are added
/// down to it where the digits end above it. What is left may be a zero, or have a digit
/// more than the digits above the place had (9.96 at 10^-1 is 10.0). Places lie within
/// ±(3 * kLargestExponent).
Rounded RoundAtPlace(const Digits& digits, std::int64_t place, Ties ties);

/// Rounds `digits` to `figures` figures (1 to kLargestExponent), counted from the first that
/// is not a zero; a carry into a new digit moves the place up one (9.99 to 2 is 10). A zero
/// stays a zero, at the place of its last digit.
Rounded RoundToFigures(const Digits& digits, std::int64_t figures, Ties ties);

/// Which of the written forms WriteNumber chose, for an explanation; the values are the C
/// interface's (velmora_form).
enum class WrittenForm : std::uint8_t {
  kNone = 0,
  kFraction = 1,    // without an exponent, the last figure below the ones: "0.0046", "2.50"
  kWhole = 2,       // the last figure at the ones, not a zero: "1234"
  kPoint = 3,       // the last figure at the ones, a zero: a point after it, "10."
  kZeros = 4,       // the last figure above the ones, not a zero: zeros after it, "1200"
  kExponent = 5,    // the last figure above the ones, a zero: only an exponent shows it, "1.20e3"
  kScientific = 6,  // given with an exponent: scientific, with its letter, "4.6E-3"
  kZero = 7,        // a zero: no figures to keep, written as it was
};

/// Where a number's text is written: its first `capacity` bytes into `bytes`, and its whole
/// length counted in `length`, so that a caller may ask for the length with no room first;
/// and the form it was written in.
struct TextOut {
  char* bytes = nullptr;
  std::size_t capacity = 0;
  std::uint64_t length = 0;
  WrittenForm form = WrittenForm::kNone;

  void Put(std::string_view text);
  void Put(char byte);
  void PutZeros(std::uint64_t count);
};

/// Writes `value` after `sign` (0 for none) so that its own figures are its digits: with
/// `exponentLetter` ('e' or 'E') in scientific form, without an exponent when that is 0, as
/// a number without one is written (`0.0046`, `2.50`, `10.`, `1200`, and `1.20e3` where a
/// last figure of zero lies above the ones). A zero is written to its place: at the ones or
/// below without an exponent (`0`, `0.00`), above them with one (`0e2`). kOutOfRange, and
/// nothing written, where the exponent would be past kLargestExponent.
NumberError WriteNumber(const Rounded& value, char sign, char exponentLetter, TextOut& out);

/// Rounds the number `text` to `figures` figures and writes it as WriteNumber does, in the
/// notation it was given and with its sign as typed; a zero is written as it was typed.
/// Checks the figures first (kBadFigures), then the text.
NumberError RoundNumber(std::string_view text, std::int64_t figures, Ties ties, TextOut& out);
