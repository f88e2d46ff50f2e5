// Exact values on Boost.Multiprecision's integers: made from a number's digits, added,
// multiplied and divided without rounding, and read back as decimal digits down to a place.
#include "numbers/exact.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Bits enough for every whole number of kLargestExact digits: 10^100000 < 2^332193.
constexpr std::int64_t kLargestBits = 332'193;
static_assert(kLargestExact == 100'000, "kLargestBits is kLargestExact's");

// The bits of |x|.
std::int64_t BitsOf(const Integer& x) {
  const auto& backend = x.backend();
  const std::size_t size = backend.size();
  const auto top = backend.limbs()[size - 1];
  if (size == 1 && top == 0) return 0;
  constexpr std::int64_t kLimbBits = sizeof top * CHAR_BIT;
  return static_cast<std::int64_t>(size - 1) * kLimbBits +
         static_cast<std::int64_t>(std::bit_width(top));
}

// Whether |a| >= |b|.
bool AtLeast(const Integer& a, const Integer& b) {
  return a.backend().compare_unsigned(b.backend()) >= 0;
}

// a × b / c rounded down, for the places and bits an estimate is made of (|a × b| below
// 2^62).
std::int64_t FloorOfProduct(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t product = a * b;
  return product / c - (product % c < 0 ? 1 : 0);
}

// A result's bits within kLargestBits, and its digits within what the calculation has
// left; a zero is made 0 / 1 × 10^0.
CalculationError Checked(Work& work, Exact& value) {
  if (value.IsZero()) {
    value.denominator = 1;
    value.exponent = 0;
    return CalculationError::kNone;
  }
  const std::int64_t numeratorBits = BitsOf(value.numerator);
  const std::int64_t denominatorBits = BitsOf(value.denominator);
  if (numeratorBits > kLargestBits || denominatorBits > kLargestBits) {
    return CalculationError::kTooLarge;
  }
  work.digitsLeft -= FloorOfProduct(numeratorBits + denominatorBits, 30'103, 100'000) + 1;
  return work.digitsLeft < 0 ? CalculationError::kTooLarge : CalculationError::kNone;
}

// The size of the powers of ten made from the last one, a few limbs apart.
constexpr std::int64_t kNearPower = 1024;

}  // namespace

const Integer& PowerOfTen(Work& work, std::int64_t exponent) {
  if (exponent < 2 * kNearPower) {
    work.smallPower = boost::multiprecision::pow(Integer(10), static_cast<unsigned>(exponent));
    return work.smallPower;
  }
  if (exponent == work.powerExponent) return work.power;
  const std::int64_t apart = exponent - work.powerExponent;
  if (work.powerExponent >= 0 && apart < kNearPower && apart > -kNearPower) {
    const Integer step =
        boost::multiprecision::pow(Integer(10), static_cast<unsigned>(apart < 0 ? -apart : apart));
    if (apart > 0) {
      work.power *= step;
    } else {
      work.power /= step;
    }
  } else {
    work.power = boost::multiprecision::pow(Integer(10), static_cast<unsigned>(exponent));
  }
  work.powerExponent = exponent;
  return work.power;
}

bool ExactOf(const Digits& digits, Exact& exact) {
  exact = Exact{};
  std::size_t first = 0;
  const std::size_t size = digits.Size();
  while (first < size && digits[first] == '0') ++first;
  if (first == size) return true;
  std::size_t last = size - 1;
  while (digits[last] == '0') --last;
  if (last - first + 1 > static_cast<std::size_t>(kLargestExact)) return false;
  std::string text;
  text.reserve(last - first + 1);
  for (std::size_t i = first; i <= last; ++i) text += digits[i];
  exact.numerator = Integer(text);
  exact.exponent = digits.lastPlace + static_cast<std::int64_t>(size - 1 - last);
  return true;
}

CalculationError Add(Work& work, Exact& left, const Exact& right, bool subtract) {
  if (right.IsZero()) return CalculationError::kNone;
  if (left.IsZero()) {
    left = right;
    if (subtract) left.numerator.backend().negate();
    return Checked(work, left);
  }
  // Each at the lower power of ten: the other's numerator times the power between them.
  // One of them far above the other makes a numerator of more digits than the power's,
  // which no sum brings back within the limit.
  const std::int64_t exponent = std::min(left.exponent, right.exponent);
  const std::int64_t leftShift = left.exponent - exponent;
  const std::int64_t rightShift = right.exponent - exponent;
  if (leftShift > 3 * kLargestExact || rightShift > 3 * kLargestExact) {
    return CalculationError::kTooLarge;
  }
  Integer other = right.numerator;
  if (left.denominator != right.denominator) {
    other *= left.denominator;
    left.numerator *= right.denominator;
    left.denominator *= right.denominator;
  }
  if (leftShift > 0) left.numerator *= PowerOfTen(work, leftShift);
  if (rightShift > 0) other *= PowerOfTen(work, rightShift);
  if (subtract) {
    left.numerator -= other;
  } else {
    left.numerator += other;
  }
  left.exponent = exponent;
  return Checked(work, left);
}

CalculationError Multiply(Work& work, Exact& left, const Exact& right, bool divide) {
  const Integer& numerator = divide ? right.denominator : right.numerator;
  const Integer& denominator = divide ? right.numerator : right.denominator;
  if (BitsOf(left.numerator) + BitsOf(numerator) - 1 > kLargestBits ||
      BitsOf(left.denominator) + BitsOf(denominator) - 1 > kLargestBits) {
    return CalculationError::kTooLarge;
  }
  left.numerator *= numerator;
  left.denominator *= denominator;
  if (left.denominator.sign() < 0) {
    left.numerator.backend().negate();
    left.denominator.backend().negate();
  }
  left.exponent += divide ? -right.exponent : right.exponent;
  return Checked(work, left);
}

std::int64_t FirstPlace(Work& work, const Exact& value) {
  // |numerator| / denominator is at least 2^(bits - 1), bits the numerator's less the
  // denominator's and one more (for a whole number, the numerator's): its power of ten is
  // at least (bits - 1) log10(2) rounded down, log10(2) taken from below where that is
  // positive and from above where not.
  const bool whole = value.denominator == 1;
  const std::int64_t bits = BitsOf(value.numerator) - (whole ? 0 : BitsOf(value.denominator) + 1);
  std::int64_t power = bits > 1 ? FloorOfProduct(bits - 1, 30'102'999'566, 100'000'000'000)
                                : FloorOfProduct(bits - 1, 30'103, 100'000);
  // Up while 10^(power + 1) <= |numerator| / denominator.
  for (;;) {
    const std::int64_t next = power + 1;
    bool atLeast;
    if (next < 0) {
      atLeast = AtLeast(value.numerator * PowerOfTen(work, -next), value.denominator);
    } else if (whole) {
      atLeast = AtLeast(value.numerator, PowerOfTen(work, next));
    } else {
      atLeast = AtLeast(value.numerator, value.denominator * PowerOfTen(work, next));
    }
    if (!atLeast) break;
    power = next;
  }
  return power + value.exponent;
}

bool DigitsDown(Work& work, const Exact& value, std::int64_t place, std::string& digits,
                std::int64_t& last) {
  digits.clear();
  last = place;
  if (value.IsZero()) return false;
  // |numerator| < 10^bits: a place more than that above the exponent is above the value.
  if (place - value.exponent > BitsOf(value.numerator)) return true;
  // A whole numerator ends at its exponent: nothing below it needs working out.
  if (value.denominator == 1) last = std::max(place, value.exponent);
  const std::int64_t shift = value.exponent - last;
  Integer quotient;
  Integer remainder;
  if (shift >= 0) {
    boost::multiprecision::divide_qr(value.numerator * PowerOfTen(work, shift), value.denominator,
                                     quotient, remainder);
  } else {
    boost::multiprecision::divide_qr(value.numerator, value.denominator * PowerOfTen(work, -shift),
                                     quotient, remainder);
  }
  const bool more = !remainder.is_zero();
  if (quotient.is_zero()) return more;
  if (quotient.sign() < 0) quotient.backend().negate();
  digits = quotient.str();
  if (!more) {
    const std::size_t kept = digits.find_last_not_of('0') + 1;
    last += static_cast<std::int64_t>(digits.size() - kept);
    digits.resize(kept);
  }
  return more;
}
