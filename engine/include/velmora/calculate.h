#pragma once

// Calculating with significant figures: an expression of numbers, + - * / and parentheses,
// its value kept exact at every step, the figures or the place each step keeps, and the
// answer rounded once at the end and written as rounding writes a number. Each step can be
// recorded as it is taken, with the texts a person reads it by.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/numbers.h"

/// The most digits a number in an operation, or the numerator or denominator of a step's
/// exact value, may have; and of a quotient's digits the answer needs.
inline constexpr std::int64_t kLargestExact = 100'000;
/// The most digits the exact values of all the steps may have together: it bounds the
/// work of a calculation to a second or two however long its expression.
inline constexpr std::int64_t kExactInAll = 1'000'000'000;
/// The deepest parentheses may be nested.
inline constexpr std::int64_t kDeepest = 10'000;
/// The most steps that are recorded.
inline constexpr std::size_t kMostSteps = 100'000;
/// A step's texts show at most this many figures, and no digit further below the place it
/// keeps than kShownBelow; without an exponent, no digit further than kShownFigures places
/// from the point.
inline constexpr std::int64_t kShownFigures = 100;
inline constexpr std::int64_t kShownBelow = 6;

/// What a calculation can run into; the values are the C interface's (the first as
/// NumberError's).
enum class CalculationError : std::int8_t {
  kNone = 0,
  kOutOfRange = -3,      // an exponent past kLargestExponent, as typed or as written
  kMalformed = -4,       // the text is not an expression
  kDivisionByZero = -5,  // by a zero, or by what has no figures
  kTooLarge = -6,        // past kLargestExact or kExactInAll, or more than kMostSteps
  kTooDeep = -7,         // parentheses nested past kDeepest
};

/// Which operation a step is; the values are the C interface's.
enum class Operation : std::uint8_t { kAdd = 1, kSubtract = 2, kMultiply = 3, kDivide = 4 };

/// Which operand decided what a step keeps: the one with the fewest figures (× ÷), or the
/// one whose place lies furthest left (+ −); kBoth where they are alike.
enum class Decider : std::uint8_t { kLeft = 1, kRight = 2, kBoth = 3 };

/// Bytes `start` to `end` of a text.
struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

/// What a step's operand is, as the step counted it.
struct StepOperand {
  Span source;             // where it lies in the expression, its sign and parentheses with it
  Span text;               // its value in Steps::text: a number as typed, or a step's exact result
  std::int64_t step = -1;  // the step whose result it is, or -1 for a number
  std::int64_t figures = 0;
  std::int64_t place = 0;  // the power of ten of its last figure
};

/// One operation of a calculation, its exact result and what it keeps.
struct Step {
  Operation operation = Operation::kAdd;
  Decider decider = Decider::kBoth;
  std::int64_t figures = 0;  // kept (× ÷), or counted on the exact result down to its place
  std::int64_t place = 0;    // kept (+ −), or of the last figure kept
  Span symbol;               // the operator in the expression
  StepOperand left;
  StepOperand right;
  Span exact;    // in Steps::text: the exact result, `…` ending it where it goes on
  Span rounded;  // in Steps::text: the result rounded as it keeps
};

/// The steps of a calculation, in the order they are taken, the texts they name, and the
/// answer.
struct Steps {
  std::vector<Step> list;
  std::string text;
  std::string answer;
};

/// How a calculation ended: its error, and the byte of the expression where it lies (the
/// first that cannot be part of an expression there, the number, the operator of the
/// step, or the parenthesis); the expression's length when there is none.
struct Calculated {
  CalculationError error = CalculationError::kNone;
  std::size_t fault = 0;
};

/// Calculates `expression` and writes its answer into `answer`; nothing is written on an
/// error. With `steps`, each step is recorded there as it is taken (those before an error
/// too), the answer is written into its own text as well, and kMostSteps is a limit.
Calculated Calculate(std::string_view expression, Ties ties, TextOut& answer, Steps* steps);
