#pragma once

// Exact values for calculating: a fraction of whole numbers times a power of ten, its
// numerator and denominator Boost.Multiprecision's integers. The power of ten is kept
// apart, so that an exponent is never written out as zeros; each result is checked against
// kLargestExact before and after it is made.

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <string>

#include "velmora/calculate.h"
#include "velmora/numbers.h"

using Integer = boost::multiprecision::cpp_int;

/// numerator / denominator × 10^exponent; a zero is 0 / 1 × 10^0.
struct Exact {
  Integer numerator;        // its sign is the value's
  Integer denominator = 1;  // above zero
  std::int64_t exponent = 0;

  bool IsZero() const { return numerator.is_zero(); }
};

/// What a calculation's exact work keeps from step to step: the digits its results may
/// still have, and the last power of ten it made (the next is most often near it).
struct Work {
  std::int64_t digitsLeft = kExactInAll;
  std::int64_t powerExponent = -1;
  Integer power;
  Integer smallPower;
};

/// 10^`exponent` (`exponent` >= 0), good until the next power is asked of `work`.
const Integer& PowerOfTen(Work& work, std::int64_t exponent);

/// The value of `digits` (a number's, its sign apart); false when they have more than
/// kLargestExact from the first that is not a zero to the last.
bool ExactOf(const Digits& digits, Exact& exact);

/// `left` + `right`, or `left` - `right`, into `left`.
CalculationError Add(Work& work, Exact& left, const Exact& right, bool subtract);
/// `left` × `right`, or `left` / `right` (not a zero), into `left`.
CalculationError Multiply(Work& work, Exact& left, const Exact& right, bool divide);

/// The power of ten of the first digit of `value`, not a zero: exactly, by comparing it
/// with the powers either side of what its bits say.
std::int64_t FirstPlace(Work& work, const Exact& value);

/// The digits of |`value`| from the first down to 10^`place`, or to its last that is not a
/// zero where that lies above the place: into `digits` (none for less than 10^place), the
/// power of ten of the last of them into `last`. Returns whether digits that are not zeros
/// follow below them.
bool DigitsDown(Work& work, const Exact& value, std::int64_t place, std::string& digits,
                std::int64_t& last);
