// Calculating: an expression checked in a first pass (the first thing wrong in it is found
// before any arithmetic), then worked out in a second by the usual order on two stacks,
// its operators and its values, rather than by recursion: parentheses nested kDeepest
// deep take no more of the machine's stack than one pair.
#include "velmora/calculate.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numbers/exact.h"
#include "velmora/numbers.h"

namespace {

// --- the words of an expression

enum class Word : std::uint8_t {
  kNumber,
  kPlus,
  kMinus,
  kTimes,
  kDivide,
  kOpen,
  kClose,
  kEnd,
  kWrong
};

// A word and its bytes; for kWrong, `fault` is the first byte that cannot be part of one
// (a number cut short: where a digit is missing, or its second point).
struct Read {
  Word word;
  std::size_t start;
  std::size_t end;
  std::size_t fault = 0;
};

// The operators as a person types them, in UTF-8.
constexpr struct {
  std::string_view spelling;
  Word word;
} kTypedOperators[] = {
    {"\xc3\x97", Word::kTimes},      // × multiplication sign
    {"\xc2\xb7", Word::kTimes},      // · middle dot
    {"\xc3\xb7", Word::kDivide},     // ÷ division sign
    {"\xe2\x88\x92", Word::kMinus},  // − minus sign
};

bool IsDigit(char byte) { return static_cast<unsigned char>(byte - '0') < 10; }

// Space, tab, line feed, vertical tab, form feed, carriage return.
bool IsSpace(char byte) { return byte == ' ' || static_cast<unsigned char>(byte - '\t') < 5; }

// A number's bytes from `at` (a digit or a point): digits with a point at most, then an
// exponent.
Read ReadNumberWord(std::string_view text, std::size_t at) {
  std::size_t i = at;
  bool point = false;
  bool digit = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit || (i < text.size() && text[i] == '.')) return {Word::kWrong, at, i, i};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size() || !IsDigit(text[i])) return {Word::kWrong, at, i, i};
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  return {Word::kNumber, at, i};
}

// The word after the spaces from `at`.
Read ReadWord(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at == text.size()) return {Word::kEnd, at, at};
  switch (text[at]) {
    case '+':
      return {Word::kPlus, at, at + 1};
    case '-':
      return {Word::kMinus, at, at + 1};
    case '*':
      return {Word::kTimes, at, at + 1};
    case '/':
      return {Word::kDivide, at, at + 1};
    case '(':
      return {Word::kOpen, at, at + 1};
    case ')':
      return {Word::kClose, at, at + 1};
  }
  if (IsDigit(text[at]) || text[at] == '.') return ReadNumberWord(text, at);
  for (const auto& typed : kTypedOperators) {
    if (text.substr(at).starts_with(typed.spelling)) {
      return {typed.word, at, at + typed.spelling.size()};
    }
  }
  return {Word::kWrong, at, at, at};
}

bool IsSign(Word word) { return word == Word::kPlus || word == Word::kMinus; }

bool IsOperator(Word word) { return IsSign(word) || word == Word::kTimes || word == Word::kDivide; }

// What the first pass finds: the first thing wrong, and the letter of the first exponent
// (0 without one), in which the answer is then written.
struct Checked {
  Calculated calculated;
  char exponentLetter = 0;
};

Checked Check(std::string_view text) {
  Checked checked;
  bool operandNext = true;  // else an operator, a closing parenthesis or the end
  bool signAllowed = true;
  std::int64_t depth = 0;
  for (std::size_t at = 0;;) {
    const Read read = ReadWord(text, at);
    at = read.end;
    // Where an operand is due, a number cut short is wrong where it is cut; elsewhere
    // any word that is not due is wrong from its first byte.
    const auto fault = [&](CalculationError error) {
      const bool cut = operandNext && read.word == Word::kWrong;
      checked.calculated = {error, cut ? read.fault : read.start};
      return checked;
    };
    if (operandNext) {
      if (IsSign(read.word) && signAllowed) {
        signAllowed = false;
      } else if (read.word == Word::kOpen) {
        if (++depth > kDeepest) return fault(CalculationError::kTooDeep);
        signAllowed = true;
      } else if (read.word == Word::kNumber) {
        Number number;
        if (ReadNumber(text.substr(read.start, read.end - read.start), number) !=
            NumberError::kNone) {
          return fault(CalculationError::kOutOfRange);
        }
        if (checked.exponentLetter == 0) checked.exponentLetter = number.exponentLetter;
        operandNext = false;
      } else {
        return fault(CalculationError::kMalformed);
      }
    } else if (IsOperator(read.word)) {
      operandNext = true;
      signAllowed = true;
    } else if (read.word == Word::kClose && depth > 0) {
      --depth;
    } else if (read.word == Word::kEnd && depth == 0) {
      checked.calculated = {CalculationError::kNone, text.size()};
      return checked;
    } else {
      return fault(CalculationError::kMalformed);
    }
  }
}

// --- values and their significance

// What a value is good to: a number's own figures, a place (+ −) or figures (× ÷).
enum class Kept : std::uint8_t { kOwn, kPlace, kFigures };

// A value on the stack: a number as typed until an operation takes it, then exact.
struct Value {
  Span source;
  Kept kept = Kept::kOwn;
  std::int64_t figures = 0;
  std::int64_t place = 0;  // of its last figure
  std::int64_t step = -1;
  // As typed: the number and its bytes, and whether a sign before it made it negative.
  Number number;
  std::size_t numberAt = 0;
  std::string_view typed;
  bool negative = false;
  // Exact: its value, the place of its first digit (not a zero), and the operator that
  // made it; its exact text among the steps', and whether it was negated since.
  bool made = false;
  Exact exact;
  std::int64_t first = 0;
  std::size_t symbolAt = 0;
  Span text;
  bool negated = false;
};

Value TypedValue(std::string_view text, const Read& read) {
  Value value;
  value.source = {read.start, read.end};
  value.numberAt = read.start;
  value.symbolAt = read.start;
  value.typed = text.substr(read.start, read.end - read.start);
  ReadNumber(value.typed, value.number);
  value.figures = FiguresOf(value.number);
  const Digits digits = DigitsOf(value.number);
  std::size_t first = 0;
  while (first < digits.Size() && digits[first] == '0') ++first;
  value.place = digits.lastPlace;
  if (first < digits.Size()) {
    const auto firstPlace = digits.lastPlace + static_cast<std::int64_t>(digits.Size() - 1 - first);
    value.place = firstPlace - value.figures + 1;
  }
  return value;
}

// A typed number's exact value, made when an operation first takes it.
CalculationError MakeExact(Value& value) {
  if (value.made) return CalculationError::kNone;
  if (!ExactOf(DigitsOf(value.number), value.exact)) return CalculationError::kTooLarge;
  if (value.negative) value.exact.numerator.backend().negate();
  value.made = true;
  return CalculationError::kNone;
}

bool IsNegative(const Value& value) {
  return value.made ? value.exact.numerator.sign() < 0 : value.negative && value.figures > 0;
}

// A value's digits, rounded as it keeps, into `digits` (whose bytes the result views).
CalculationError RoundValue(Work& work, const Value& value, Ties ties, std::string& digits,
                            Rounded& rounded) {
  rounded = Rounded{};
  if (value.kept == Kept::kOwn) {
    const Digits own = DigitsOf(value.number);
    rounded = value.figures > 0 ? RoundToFigures(own, value.figures, ties)
                                : RoundAtPlace(own, own.lastPlace, ties);
    return CalculationError::kNone;
  }
  rounded.lastPlace = value.place;
  if (value.exact.IsZero()) return CalculationError::kNone;
  // Its digits to the one below the place, and a 1 below them where more follow: enough to
  // round on exactly.
  const std::int64_t below = value.place - 1;
  if (value.exact.denominator != 1 && value.first - below + 1 > kLargestExact + 2) {
    return CalculationError::kTooLarge;
  }
  std::int64_t last;
  if (DigitsDown(work, value.exact, below, digits, last)) {
    digits += '1';
    --last;
  }
  const Digits down{digits, {}, last};
  rounded = value.kept == Kept::kPlace ? RoundAtPlace(down, value.place, ties)
                                       : RoundToFigures(down, value.figures, ties);
  return CalculationError::kNone;
}

// --- the steps' texts

constexpr std::string_view kMore = "\xe2\x80\xa6";  // … horizontal ellipsis

void PutExponent(std::string& text, char letter, std::int64_t exponent) {
  char digits[24];
  text += letter != 0 ? letter : 'e';
  text.append(digits, std::to_chars(digits, digits + sizeof digits, exponent).ptr);
}

// Digits shown from 10^first down to 10^last, `…` after them where `cut`: without an
// exponent where the expression has none and they lie near the point and are not cut
// above the ones; else in scientific form.
void PutShown(std::string& text, bool negative, std::string_view digits, std::int64_t first,
              std::int64_t last, bool cut, char letter) {
  if (negative) text += '-';
  const bool plain =
      letter == 0 && first < kShownFigures && last > -kShownFigures && !(cut && last > 0);
  if (!plain) {
    text += digits[0];
    if (digits.size() > 1) {
      text += '.';
      text += digits.substr(1);
    }
    if (cut) text += kMore;
    PutExponent(text, letter, first);
    return;
  }
  if (last >= 0) {
    text += digits;
    text.append(static_cast<std::size_t>(last), '0');
  } else if (first >= 0) {
    const auto whole = static_cast<std::size_t>(first + 1);
    text += digits.substr(0, whole);
    text += '.';
    text += digits.substr(whole);
  } else {
    text += "0.";
    text.append(static_cast<std::size_t>(-first - 1), '0');
    text += digits;
  }
  if (cut) text += kMore;
}

// A value's exact result: its digits down to its last that is not a zero, no further than
// kShownBelow below its place, kShownFigures in all, and its first at least.
Span PutExact(Work& work, const Value& value, char letter, std::string& text) {
  const Span span{text.size(), text.size()};
  if (value.exact.IsZero()) {
    text += '0';
  } else {
    const std::int64_t down =
        std::min(std::max(value.place - kShownBelow, value.first - kShownFigures + 1), value.first);
    std::string digits;
    std::int64_t last;
    const bool more = DigitsDown(work, value.exact, down, digits, last);
    PutShown(text, IsNegative(value), digits, value.first, last, more, letter);
  }
  return {span.start, text.size()};
}

// A value rounded as it keeps: as the answer would be written, near the point, where the
// expression has no exponent, else scientific; past kShownFigures figures, the first of
// them (the exact value's) and `…`.
Span PutRounded(Work& work, const Value& value, Ties ties, char letter, std::string& text) {
  const std::size_t start = text.size();
  const bool negative = IsNegative(value);
  if (!value.exact.IsZero() && value.first - value.place + 1 > kShownFigures) {
    std::string digits;
    std::int64_t last;
    DigitsDown(work, value.exact, value.first - kShownFigures + 1, digits, last);
    digits.append(static_cast<std::size_t>(kShownFigures) - digits.size(), '0');
    PutShown(text, negative, digits, value.first, value.first - kShownFigures + 1, true, letter);
    return {start, text.size()};
  }
  std::string digits;
  Rounded rounded;
  RoundValue(work, value, ties, digits, rounded);
  const char sign = negative && !rounded.IsZero() ? '-' : 0;
  const std::int64_t first =
      rounded.lastPlace + static_cast<std::int64_t>(rounded.Size()) - (rounded.IsZero() ? 0 : 1);
  const bool near = first < kShownFigures && rounded.lastPlace > -kShownFigures;
  if (near && (letter == 0 || rounded.IsZero())) {
    char bytes[2 * kShownFigures + 8];
    TextOut out{bytes, sizeof bytes};
    WriteNumber(rounded, sign, letter, out);
    text.append(bytes, static_cast<std::size_t>(out.length));
  } else if (rounded.IsZero()) {
    text += '0';
    PutExponent(text, letter, rounded.lastPlace);
  } else {
    std::string kept;
    for (std::uint64_t i = 0; i < rounded.Size(); ++i) kept += rounded[i];
    PutShown(text, sign != 0, kept, first, rounded.lastPlace, false, letter != 0 ? letter : 'e');
  }
  return {start, text.size()};
}

// An operand's text: a number as typed after its sign, or its step's exact result.
Span PutOperand(const Value& value, std::string& text) {
  const std::size_t start = text.size();
  if (value.kept == Kept::kOwn) {
    if (IsNegative(value)) text += '-';
    text += value.typed;
  } else {
    // Room first: the text read is in the text written.
    const auto size = static_cast<std::size_t>(value.text.end - value.text.start);
    text.reserve(text.size() + size + 1);
    std::string_view exact(text.data() + static_cast<std::size_t>(value.text.start), size);
    const bool wasNegative = exact.starts_with('-');
    if (wasNegative) exact.remove_prefix(1);
    if (wasNegative != value.negated && exact != "0") text += '-';
    text.append(exact);
  }
  return {start, text.size()};
}

StepOperand OperandOf(const Value& value, std::string& text) {
  StepOperand operand;
  operand.source = value.source;
  operand.step = value.step;
  operand.figures = value.figures;
  operand.place = value.place;
  operand.text = PutOperand(value, text);
  return operand;
}

// --- working out

// An operator waiting on the stack, or an opening parenthesis.
struct Pending {
  enum Kind : std::uint8_t { kOpen, kNegate, kKeep, kAdd, kSubtract, kMultiply, kDivide } kind;
  Span symbol;
};

bool IsBinary(Pending::Kind kind) { return kind >= Pending::kAdd; }
bool IsUnary(Pending::Kind kind) { return kind == Pending::kNegate || kind == Pending::kKeep; }
int Precedence(Pending::Kind kind) { return kind >= Pending::kMultiply ? 2 : 1; }

struct Calculation {
  std::string_view text;
  Ties ties;
  char exponentLetter;
  Steps* steps;
  Work work;
  std::vector<Pending> pending;
  std::vector<Value> values;
};

Decider DeciderOf(std::int64_t left, std::int64_t right, bool fewer) {
  if (left == right) return Decider::kBoth;
  return (left < right) == fewer ? Decider::kLeft : Decider::kRight;
}

// The operator on top of the stack, on the two values on top of it: the step, into the
// left one.
Calculated Apply(Calculation& calculation) {
  const Pending op = calculation.pending.back();
  calculation.pending.pop_back();
  Value right = std::move(calculation.values.back());
  calculation.values.pop_back();
  Value& left = calculation.values.back();
  const auto fault = [&](CalculationError error) {
    return Calculated{error, static_cast<std::size_t>(op.symbol.start)};
  };
  Steps* const steps = calculation.steps;
  if (steps != nullptr && steps->list.size() == kMostSteps) {
    return fault(CalculationError::kTooLarge);
  }

  Step step;
  step.symbol = op.symbol;
  const bool product = op.kind >= Pending::kMultiply;
  if (product) {
    step.operation = op.kind == Pending::kMultiply ? Operation::kMultiply : Operation::kDivide;
    step.decider = DeciderOf(left.figures, right.figures, true);
    step.figures = std::min(left.figures, right.figures);
  } else {
    step.operation = op.kind == Pending::kAdd ? Operation::kAdd : Operation::kSubtract;
    step.decider = DeciderOf(left.place, right.place, false);
    step.place = std::max(left.place, right.place);
  }
  if (op.kind == Pending::kDivide && right.figures == 0) {
    return fault(CalculationError::kDivisionByZero);
  }
  for (Value* value : {&left, &right}) {
    if (MakeExact(*value) != CalculationError::kNone) {
      return {CalculationError::kTooLarge, value->numberAt};
    }
  }
  if (steps != nullptr) {
    step.left = OperandOf(left, steps->text);
    step.right = OperandOf(right, steps->text);
  }
  // A factor with no figures makes a product of none: a zero, good to the ones.
  CalculationError error = CalculationError::kNone;
  if (product && step.figures == 0) {
    left.exact = Exact{};
  } else if (product) {
    error = Multiply(calculation.work, left.exact, right.exact, op.kind == Pending::kDivide);
  } else {
    error = Add(calculation.work, left.exact, right.exact, op.kind == Pending::kSubtract);
  }
  if (error != CalculationError::kNone) return fault(error);
  if (!left.exact.IsZero()) {
    left.first = FirstPlace(calculation.work, left.exact);
    if (left.first > kLargestExponent || left.first < -kLargestExponent) {
      return fault(CalculationError::kOutOfRange);
    }
  }
  if (product) {
    step.place = left.exact.IsZero() ? 0 : left.first - step.figures + 1;
  } else {
    step.figures =
        !left.exact.IsZero() && left.first >= step.place ? left.first - step.place + 1 : 0;
  }

  left.kept = product ? Kept::kFigures : Kept::kPlace;
  left.figures = step.figures;
  left.place = step.place;
  left.source = {left.source.start, right.source.end};
  left.symbolAt = static_cast<std::size_t>(op.symbol.start);
  left.negated = false;
  left.step = -1;
  if (steps != nullptr) {
    left.step = static_cast<std::int64_t>(steps->list.size());
    step.exact = PutExact(calculation.work, left, calculation.exponentLetter, steps->text);
    step.rounded = PutRounded(calculation.work, left, calculation.ties, calculation.exponentLetter,
                              steps->text);
    left.text = step.exact;
    steps->list.push_back(step);
  }
  return {};
}

// The signs before the operand just finished, on it.
void ApplySigns(Calculation& calculation) {
  Value& value = calculation.values.back();
  while (!calculation.pending.empty() && IsUnary(calculation.pending.back().kind)) {
    const Pending sign = calculation.pending.back();
    calculation.pending.pop_back();
    value.source.start = sign.symbol.start;
    if (sign.kind == Pending::kKeep) continue;
    if (value.made) {
      value.exact.numerator.backend().negate();
      value.negated = !value.negated;
    } else {
      value.negative = !value.negative;
    }
  }
}

// Applies the operators on top of the stack while they come first.
Calculated ApplyWhile(Calculation& calculation, int precedence) {
  while (!calculation.pending.empty() && IsBinary(calculation.pending.back().kind) &&
         Precedence(calculation.pending.back().kind) >= precedence) {
    if (const Calculated applied = Apply(calculation); applied.error != CalculationError::kNone) {
      return applied;
    }
  }
  return {};
}

Pending::Kind BinaryOf(Word word) {
  switch (word) {
    case Word::kPlus:
      return Pending::kAdd;
    case Word::kMinus:
      return Pending::kSubtract;
    case Word::kTimes:
      return Pending::kMultiply;
    default:
      return Pending::kDivide;
  }
}

// The expression, checked, worked out; its value left alone on the stack.
Calculated WorkOut(Calculation& calculation) {
  bool operandNext = true;
  for (std::size_t at = 0;;) {
    const Read read = ReadWord(calculation.text, at);
    at = read.end;
    const Span symbol{read.start, read.end};
    if (operandNext) {
      if (read.word == Word::kNumber) {
        calculation.values.push_back(TypedValue(calculation.text, read));
        ApplySigns(calculation);
        operandNext = false;
      } else if (read.word == Word::kOpen) {
        calculation.pending.push_back({Pending::kOpen, symbol});
      } else {
        calculation.pending.push_back(
            {read.word == Word::kMinus ? Pending::kNegate : Pending::kKeep, symbol});
      }
      continue;
    }
    const int precedence = read.word == Word::kTimes || read.word == Word::kDivide ? 2 : 1;
    if (const Calculated applied = ApplyWhile(calculation, IsOperator(read.word) ? precedence : 0);
        applied.error != CalculationError::kNone) {
      return applied;
    }
    if (read.word == Word::kEnd) return {};
    if (read.word == Word::kClose) {
      const Pending open = calculation.pending.back();
      calculation.pending.pop_back();
      Value& value = calculation.values.back();
      value.source = {open.symbol.start, read.end};
      ApplySigns(calculation);
    } else {
      calculation.pending.push_back({BinaryOf(read.word), symbol});
      operandNext = true;
    }
  }
}

}  // namespace

Calculated Calculate(std::string_view expression, Ties ties, TextOut& answer, Steps* steps) {
  const Checked checked = Check(expression);
  if (checked.calculated.error != CalculationError::kNone) return checked.calculated;
  Calculation calculation{expression, ties, checked.exponentLetter, steps, {}, {}, {}};
  if (const Calculated worked = WorkOut(calculation); worked.error != CalculationError::kNone) {
    return worked;
  }

  const Value& value = calculation.values.back();
  std::string digits;
  Rounded rounded;
  if (const CalculationError error = RoundValue(calculation.work, value, ties, digits, rounded);
      error != CalculationError::kNone) {
    return {error, value.symbolAt};
  }
  const char sign = IsNegative(value) && !rounded.IsZero() ? '-' : 0;
  if (WriteNumber(rounded, sign, checked.exponentLetter, answer) != NumberError::kNone) {
    return {CalculationError::kOutOfRange, value.symbolAt};
  }
  if (steps != nullptr) {
    steps->answer.resize(static_cast<std::size_t>(answer.length));
    TextOut again{steps->answer.data(), steps->answer.size()};
    WriteNumber(rounded, sign, checked.exponentLetter, again);
  }
  return {CalculationError::kNone, expression.size()};
}
