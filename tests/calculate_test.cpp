// Calculating through the C interface (velmora_calculate, velmora_steps_*): textbook cases
// with the reason of each, the errors and their places, the steps as a person reads them,
// and the sizes: deep nesting, long expressions, long numbers and the limits.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/velmora.h"

namespace {

// What a calculation gives: its answer, or its error's name and the place of its fault.
std::string Calculate(std::string_view expression, unsigned flags = 0) {
  std::size_t fault = 12345;
  const std::int64_t length =
      velmora_calculate(expression.data(), expression.size(), flags, nullptr, 0, &fault);
  const auto at = " at " + std::to_string(fault);
  switch (length) {
    case VELMORA_MALFORMED:
      return "malformed" + at;
    case VELMORA_DIVISION_BY_ZERO:
      return "division by zero" + at;
    case VELMORA_TOO_LARGE:
      return "too large" + at;
    case VELMORA_TOO_DEEP:
      return "too deep" + at;
    case VELMORA_OUT_OF_RANGE:
      return "out of range" + at;
  }
  EXPECT_EQ(fault, expression.size());
  std::string answer(static_cast<std::size_t>(length), '#');
  EXPECT_EQ(velmora_calculate(expression.data(), expression.size(), flags, answer.data(),
                              answer.size(), nullptr),
            length);
  return answer;
}

struct Case {
  std::string expression;
  std::string answer;  // ties away from zero
  std::string toEven;  // ties to even, where that differs
  const char* why;
};

void ExpectAnswers(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE("\"" + row.expression.substr(0, 60) + "\": " + row.why);
    EXPECT_EQ(Calculate(row.expression), row.answer);
    EXPECT_EQ(Calculate(row.expression, VELMORA_TIES_TO_EVEN),
              row.toEven.empty() ? row.answer : row.toEven);
  }
}

TEST(Calculate, TheTextbookExamples) {
  ExpectAnswers({
      {"2.5 * 3.42", "8.6", "", "a product: the fewest figures, 2"},
      {"12.11 + 18.0 + 1.013", "31.1", "", "a sum: the place furthest left, the tenths"},
      {"1.0 + 0.98", "2.0", "", "a sum rounded at the tenths keeps its zero"},
      {"(12.11 + 0.3) * 2.0", "25", "", "12.41 has 3 figures to the tenths; 2.0 has 2"},
      {"2 * 3.45", "7", "", "2 has one figure"},
      {"100 / 3", "30", "", "100 has one figure"},
      {"100. / 3.0", "33", "", "100. has 3, 3.0 has 2"},
      {"1200 + 34.5", "1200", "", "1200 is good to the hundreds"},
      {"4.0e3 * 2.00", "8.0e3", "", "an exponent in the expression: scientific"},
      {"\xe2\x88\x92"
       "2.5 \xc3\x97 3.42",
       "-8.6", "", "− and × as typed"},
      {"0.125 * 1.0", "0.13", "0.12", "a tie at the second figure"},
      {"2.5 * 1", "3", "2", "a tie at the first figure"},
  });
}

TEST(Calculate, ZerosAreWrittenToTheirPlace) {
  ExpectAnswers({
      {"1.50 - 1.50", "0.00", "", "nothing left at the hundredths"},
      {"0.98 - 1.0", "0.0", "", "a difference below the tenths: no sign"},
      {"1200 - 1200", "0e2", "", "a zero to the hundreds takes an exponent"},
      {"0 * 5", "0", "", "a product with a zero factor"},
      {"0.00 * 5.0", "0", "", "a zero factor of any place"},
      {"0 / 5", "0", "", "a quotient of a zero"},
      {"(1.0 - 0.98) * 3.0", "0", "", "a factor that left nothing at its place"},
      {"0 * 5 + 1.5", "2", "", "a product of no figures is a zero good to the ones"},
      {"0.00 + 1.5", "1.5", "", "a zero good to the hundredths"},
      {"0.0", "0.0", "", "a lone zero to its place"},
      {"000", "0", "", "a lone zero's leading zeros go"},
      {"-0.0", "0.0", "", "a zero has no sign"},
      {"0e5", "0e5", "", "a lone zero above the ones"},
      {"1.5e3 - 1.5e3", "0e2", "", "a zero with an exponent in the expression"},
  });
}

TEST(Calculate, SignsAndTheOrderOfOperations) {
  ExpectAnswers({
      {"-2.5 * 3.42", "-8.6", "", "a sign before a number"},
      {"2.5 * -3.42", "-8.6", "", "a sign after an operator"},
      {"-(2.5 * 3.42)", "-8.6", "", "a sign before a parenthesis"},
      {"-(-2.5) * 3.42", "8.6", "", "two signs, each before its operand"},
      {"+2.50", "2.50", "", "a plus sign is dropped"},
      {"-(2.50)", "-2.50", "", "a lone number keeps its own figures"},
      {"007.5", "7.5", "", "leading zeros go"},
      {"1200.", "1200.", "", "its point keeps its zeros"},
      {"1.20E3", "1.20E3", "", "its letter"},
      {"2 - -3.0", "5", "", "a sign after a minus"},
      {"1.0 + 2.00 * 3.000", "7.0", "", "* before +: 6.00 has 3 figures, the sum the tenths"},
      {"(1.0 + 2.00) * 3.000", "9.0", "", "parentheses first: 3.00 has 2 figures"},
      {"12 / 4.0 / 2.00", "1.5", "", "each from the left: (12 / 4.0) / 2.00"},
      {"10.0 - 4.0 - 2.0", "4.0", "", "each from the left: (10.0 - 4.0) - 2.0"},
      {"  2.5\t*\n3.42 ", "8.6", "", "spaces anywhere between"},
      {"5 \xc3\xb7 2", "3", "2", "÷ as typed"},
      {"3.0 \xc2\xb7 4.0", "12", "", "· as typed"},
      {"((((2.5))))", "2.5", "", "parentheses around a lone number"},
  });
}

TEST(Calculate, NothingIsRoundedUntilTheEnd) {
  ExpectAnswers({
      {"1 / 3 * 7.5", "3", "2", "1/3 is kept exactly: its product with 7.5 is a tie at 2.5"},
      {"(1.0 - 0.96) + 0.01", "0.1", "0.0", "0.04, not 0.0, passes on: the sum is a tie"},
      {"(9.96 * 1.0) + 0.01", "10.0", "", "a product's place on its exact value, the tenths"},
      {"(9.951 + 0.0) * 1.000", "10.", "", "a sum's figures on its exact value: 9.9, 2"},
      {"2.00 / 3.00 * 3.00", "2.00", "", "exact: no 1.99 from a rounded quotient"},
      {"1 / 7 * 7", "1", "", "a quotient that does not end, kept exactly"},
      {"2.675 * 1.00", "2.68", "2.68", "exactly a tie on the digits: no binary error"},
      {"1.25 + 0.00", "1.25", "", "at its own place: no rounding"},
      {"0.1 + 0.2", "0.3", "", "decimal, not binary"},
      {"999.6 * 1.00", "1.00e3", "", "three figures, the last a zero above the ones"},
  });
}

TEST(Calculate, ExponentsAndLongNumbers) {
  const std::string forty = "1234567890123456789012345678901234567890";
  ExpectAnswers({
      {"6.02e23 * 1.5", "9.0e23", "", "scientific with an exponent in the expression"},
      {"6.02E23 * 2 + 1e22", "1E24", "", "the first exponent's letter"},
      {"1e999999999 * 2", "2e999999999", "", "an exponent is never written out as zeros"},
      {"1e999999999999999999 * 5", "5e999999999999999999", "", "the largest exponent"},
      {"1e-999999999999999999 / 2", "out of range at 22", "", "a step's value past the least"},
      {"5e-999999999999999999 * 1", "5e-999999999999999999", "", "the least exponent"},
      {"9.5e999999999999999999 * 1", "out of range at 23", "", "the answer past the largest"},
      {"1e999999999999999999 * 1e999999999999999999 / 1e999999999999999999", "out of range at 21",
       "", "each step's value within the largest"},
      {forty + ". * 1." + std::string(39, '0'), forty + ".", "", "40 figures, exactly"},
      {forty + " + 0.5", forty, "", "a long whole number"},
      {"0." + std::string(50, '0') + "1 * 2.0", "0." + std::string(50, '0') + "2", "",
       "a long fraction"},
      {"1." + std::string(1000, '0') + " * 3." + std::string(1000, '0'),
       "3." + std::string(1000, '0'), "", "1001 figures of zeros, not worked out digit by digit"},
  });
}

TEST(Calculate, WhatIsNotAnExpression) {
  const struct {
    std::string expression;
    std::string error;
    const char* why;
  } cases[] = {
      {"", "malformed at 0", "nothing"},
      {"   ", "malformed at 3", "spaces alone"},
      {"2 +", "malformed at 3", "an operand missing at the end"},
      {"2 + * 3", "malformed at 4", "two operators"},
      {"(2 + 3", "malformed at 6", "a parenthesis not closed"},
      {"2 + 3)", "malformed at 5", "a parenthesis not opened"},
      {"()", "malformed at 1", "nothing inside"},
      {"2 3", "malformed at 2", "two numbers"},
      {"2(3)", "malformed at 1", "no product without its operator"},
      {"--3", "malformed at 1", "two signs"},
      {"2 * - -3", "malformed at 6", "two signs after an operator"},
      {"1.2.3", "malformed at 3", "a second point"},
      {".", "malformed at 1", "a point with no digit"},
      {"1e", "malformed at 2", "an exponent with no digits"},
      {"1e+x", "malformed at 3", "an exponent's sign with no digits"},
      {"2x", "malformed at 1", "a letter"},
      {"2 ^ 3", "malformed at 2", "another operator"},
      {"1,5 + 1", "malformed at 1", "a comma"},
      {"2 \xe2\x9c\x95 3", "malformed at 2", "a multiplication x of another character"},
      {"2 \xc3", "malformed at 2", "a byte of a character cut short"},
      {std::string("2 +\0 3", 6), "malformed at 3", "a NUL"},
      {"inf", "malformed at 0", "no infinity"},
      {"1e1000000000000000000 + 1", "out of range at 0", "an exponent past the largest"},
      {"1 + 1e1000000000000000000 * (", "out of range at 4", "the first fault is the first"},
      {"1 / 0 + )", "malformed at 8", "the text before any arithmetic"},
      {"1 / 0", "division by zero at 2", "by a zero"},
      {"1 / 0.00", "division by zero at 2", "by a zero of any place"},
      {"1 / (1.50 - 1.50)", "division by zero at 2", "by a difference that is zero"},
      {"1 / (1.0 - 0.98)", "division by zero at 2", "by a difference that left nothing"},
      {"1 \xc3\xb7 (2 * 0)", "division by zero at 2", "by a product of no figures"},
      {"1 + 2 / 0 + 1 / 0", "division by zero at 6", "the first that is reached"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(Calculate(row.expression), row.error) << row.expression << ": " << row.why;
  }
  // A null pointer with length 0 is the empty text.
  std::size_t fault = 7;
  EXPECT_EQ(velmora_calculate(nullptr, 0, 0, nullptr, 0, &fault), VELMORA_MALFORMED);
  EXPECT_EQ(fault, 0u);
}

TEST(Calculate, TheAnswerIntoRoomOfEverySize) {
  const std::string expression = "12.11 + 18.0 + 1.013";
  for (std::size_t capacity = 0; capacity <= 6; ++capacity) {
    std::string room(8, '#');
    EXPECT_EQ(
        velmora_calculate(expression.data(), expression.size(), 0, room.data(), capacity, nullptr),
        4);
    const std::size_t written = std::min<std::size_t>(capacity, 4);
    EXPECT_EQ(room, std::string("31.1").substr(0, written) + std::string(8 - written, '#'));
  }
  std::string room(8, '#');
  EXPECT_EQ(velmora_calculate("1 / 0", 5, 0, room.data(), room.size(), nullptr),
            VELMORA_DIVISION_BY_ZERO);
  EXPECT_EQ(room, std::string(8, '#')) << "nothing written on an error";
}

// --- the steps

// Each step as a person reads it: its operands, operator and exact result; what it keeps,
// and from which operand; its result rounded.
std::vector<std::string> Said(std::string_view expression, unsigned flags = 0,
                              std::string* answer = nullptr) {
  velmora_steps* steps = velmora_steps_create(expression.data(), expression.size(), flags);
  EXPECT_NE(steps, nullptr);
  std::size_t length;
  const char* text = velmora_steps_text(steps, &length);
  std::size_t count;
  const velmora_step* list = velmora_steps_list(steps, &count);
  const auto in = [&](velmora_place place) {
    EXPECT_LE(place.start, place.end);
    EXPECT_LE(place.end, length);
    return std::string(text + place.start, static_cast<std::size_t>(place.end - place.start));
  };
  std::vector<std::string> said;
  for (std::size_t i = 0; i < count; ++i) {
    const velmora_step& step = list[i];
    const bool product = step.operation >= VELMORA_MULTIPLY;
    const std::string symbol(
        expression.substr(static_cast<std::size_t>(step.symbol.start),
                          static_cast<std::size_t>(step.symbol.end - step.symbol.start)));
    std::string line = in(step.left.text) + " " + symbol + " " + in(step.right.text) + " = " +
                       in(step.exact) + ": ";
    line +=
        product ? std::to_string(step.figures) + " figures" : "place " + std::to_string(step.place);
    line += step.decided_by == VELMORA_LEFT    ? " (left)"
            : step.decided_by == VELMORA_RIGHT ? " (right)"
                                               : " (both)";
    line += " -> " + in(step.rounded);
    said.push_back(line);
  }
  std::size_t fault;
  const std::int64_t result = velmora_steps_answer(steps, &fault);
  if (answer != nullptr) {
    *answer = result >= 0 ? std::string(text, static_cast<std::size_t>(result))
                          : "error " + std::to_string(result) + " at " + std::to_string(fault);
  }
  velmora_steps_free(steps);
  return said;
}

TEST(Steps, EachAsAPersonReadsIt) {
  const struct {
    std::string expression;
    std::vector<std::string> steps;
    std::string answer;
    const char* why;
  } cases[] = {
      {"2.5 \xc3\x97 3.42",
       {"2.5 \xc3\x97 3.42 = 8.55: 2 figures (left) -> 8.6"},
       "8.6",
       "the page's example"},
      {"12.11 + 18.0 + 1.013",
       {"12.11 + 18.0 = 30.11: place -1 (right) -> 30.1",
        "30.11 + 1.013 = 31.123: place -1 (left) -> 31.1"},
       "31.1",
       "a sum's exact result passes on, with its place"},
      {"(12.11 + 0.3) * 2.0",
       {"12.11 + 0.3 = 12.41: place -1 (right) -> 12.4",
        "12.41 * 2.0 = 24.82: 2 figures (right) -> 25"},
       "25",
       "a sum into a product"},
      {"100 / 3",
       {"100 / 3 = 33.33333\xe2\x80\xa6: 1 figures (both) -> 30"},
       "30",
       "a quotient that does not end: to 6 places below the tens, then …"},
      {"100. / 3.0",
       {"100. / 3.0 = 33.333333\xe2\x80\xa6: 2 figures (right) -> 33"},
       "33",
       "six places below the ones"},
      {"-2.5 * -(1.0 + 2.0)",
       {"1.0 + 2.0 = 3: place -1 (both) -> 3.0", "-2.5 * -3 = 7.5: 2 figures (both) -> 7.5"},
       "7.5",
       "signs on operands, as typed and on a step's result"},
      {"1.50 - 1.50", {"1.50 - 1.50 = 0: place -2 (both) -> 0.00"}, "0.00", "a zero"},
      {"0.98 - 1.0",
       {"0.98 - 1.0 = -0.02: place -1 (right) -> 0.0"},
       "0.0",
       "nothing at its place"},
      {"4.0e3 * 2.00",
       {"4.0e3 * 2.00 = 8e3: 2 figures (left) -> 8.0e3"},
       "8.0e3",
       "scientific texts with an exponent in the expression"},
      {"2.0 * 5.0",
       {"2.0 * 5.0 = 10: 2 figures (both) -> 10."},
       "10.",
       "the exact result as it is, the rounded one as it is kept"},
      {"1.23456 * 6.54321",
       {"1.23456 * 6.54321 = 8.0779853376: 6 figures (both) -> 8.07799"},
       "8.07799",
       "a product that ends within 6 places below its last figure"},
      {"10000000000 / 3",
       {"10000000000 / 3 = 3.333333\xe2\x80\xa6"
        "e9: 1 figures (both) -> 3000000000"},
       "3000000000",
       "cut above the ones: scientific"},
      {"1 / 0.0", {}, "error -5 at 2", "no step for a division by zero"},
      {"(1.0 - 0.98) * 2 / (1.00 - 1.00)",
       {"1.0 - 0.98 = 0.02: place -1 (left) -> 0.0", "0.02 * 2 = 0: 0 figures (left) -> 0",
        "1.00 - 1.00 = 0: place -2 (both) -> 0.00"},
       "error -5 at 17",
       "the steps before an error"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.expression + ": " + row.why);
    std::string answer;
    EXPECT_EQ(Said(row.expression, 0, &answer), row.steps);
    EXPECT_EQ(answer, row.answer);
  }
}

TEST(Steps, WhereEachOperandComesFrom) {
  const std::string expression = "-(1.0 + 2.00) * 3.0";
  velmora_steps* steps = velmora_steps_create(expression.data(), expression.size(), 0);
  ASSERT_NE(steps, nullptr);
  std::size_t count;
  const velmora_step* list = velmora_steps_list(steps, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(list[0].operation, static_cast<uint32_t>(VELMORA_ADD));
  EXPECT_EQ(list[0].left.step, -1);
  EXPECT_EQ(list[0].left.figures, 2);
  EXPECT_EQ(list[0].left.place, -1);
  EXPECT_EQ(list[0].right.place, -2);
  EXPECT_EQ(list[0].left.source.start, 2u);
  EXPECT_EQ(list[0].right.source.end, 12u);
  EXPECT_EQ(list[0].figures, 2);  // 3.00 to the tenths: 3.0
  EXPECT_EQ(list[0].place, -1);
  EXPECT_EQ(list[0].decided_by, static_cast<uint32_t>(VELMORA_LEFT));
  EXPECT_EQ(list[1].operation, static_cast<uint32_t>(VELMORA_MULTIPLY));
  EXPECT_EQ(list[1].symbol.start, 14u);
  EXPECT_EQ(list[1].left.step, 0);
  EXPECT_EQ(list[1].left.source.start, 0u) << "with its sign and parentheses";
  EXPECT_EQ(list[1].left.source.end, 13u);
  EXPECT_EQ(list[1].left.figures, 2);
  EXPECT_EQ(list[1].right.figures, 2);
  EXPECT_EQ(list[1].figures, 2);
  EXPECT_EQ(list[1].place, -1);  // -9 to 2 figures: the tenths
  std::size_t length;
  const char* text = velmora_steps_text(steps, &length);
  std::size_t fault;
  ASSERT_EQ(velmora_steps_answer(steps, &fault), 4);
  EXPECT_EQ(fault, expression.size());
  EXPECT_EQ(std::string_view(text, 4), "-9.0");
  const velmora_place left = list[1].left.text;
  EXPECT_EQ(std::string(text + left.start, static_cast<std::size_t>(left.end - left.start)), "-3");
  velmora_steps_free(steps);
  velmora_steps_free(nullptr);
}

TEST(Steps, TextsNeverLongerThanTheirFigures) {
  // A step that keeps 1001 figures shows 100 of them; its answer has them all.
  const std::string ones = "1." + std::string(1000, '1');
  std::string answer;
  const std::vector<std::string> said = Said(ones + " * " + ones, 0, &answer);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(answer.size(), 1002u);
  const std::string rounded = said[0].substr(said[0].find("-> ") + 3);
  EXPECT_EQ(rounded.substr(0, 4), "1.23");
  EXPECT_EQ(rounded.size(), 101 + 3) << "100 figures, a point and …";
  // An exponent far from the point is not written out as zeros in a step.
  EXPECT_EQ(Said("0." + std::string(200, '0') + "1 * 3"),
            std::vector<std::string>{"0." + std::string(200, '0') +
                                     "1 * 3 = 3e-201: 1 figures (both) -> 3e-201"});
}

// --- sizes

TEST(Sizes, ParenthesesNestedToTheLimitAndPast) {
  for (const std::int64_t depth : {std::int64_t{1000}, std::int64_t{VELMORA_DEEPEST}}) {
    const auto d = static_cast<std::size_t>(depth);
    EXPECT_EQ(Calculate(std::string(d, '(') + "2.5" + std::string(d, ')') + " * 3.42"), "8.6");
    // Each level with an operation waiting on it.
    std::string waiting;
    for (std::size_t i = 0; i < d; ++i) waiting += "1.0 + (";
    waiting += "1.0" + std::string(d, ')');
    EXPECT_EQ(Calculate(waiting), std::to_string(d + 1) + ".0");
    std::string signs;
    for (std::size_t i = 0; i < d; ++i) signs += "-(";
    EXPECT_EQ(Calculate(signs + "2.5" + std::string(d, ')')), "2.5");
  }
  const auto past = static_cast<std::size_t>(VELMORA_DEEPEST) + 1;
  EXPECT_EQ(Calculate(std::string(past, '(') + "1" + std::string(past, ')')),
            "too deep at " + std::to_string(past - 1));
  EXPECT_EQ(Calculate(std::string(10'000'000, '(')), "too deep at 10000");
}

TEST(Sizes, ExpressionsOfManyOperations) {
  // 100,000 sums, products and quotients, alternating, from the left.
  std::string sums = "0.5";
  for (int i = 0; i < 100'000; ++i) sums += " + 0.5";
  EXPECT_EQ(Calculate(sums), "50000.5");
  std::string products = "1.1";
  for (int i = 0; i < 10'000; ++i) products += i % 2 == 0 ? " * 1.1" : " / 1.1";
  EXPECT_EQ(Calculate(products), "1.1");
  std::string mixed = "1";
  for (int i = 0; i < 20'000; ++i) mixed += " + 2.0 * 3.00 - 6.0";
  EXPECT_EQ(Calculate(mixed), "1");

  // Their steps, to the limit of them.
  velmora_steps* steps = velmora_steps_create(products.data(), products.size(), 0);
  std::size_t count;
  velmora_steps_list(steps, &count);
  EXPECT_EQ(count, 10'000u);
  EXPECT_EQ(velmora_steps_answer(steps, nullptr), 3);
  velmora_steps_free(steps);
  const std::size_t most = VELMORA_MOST_STEPS;
  std::string many = "1";
  for (std::size_t i = 0; i <= most; ++i) many += "+1";
  steps = velmora_steps_create(many.data(), many.size(), 0);
  std::size_t fault;
  EXPECT_EQ(velmora_steps_answer(steps, &fault), VELMORA_TOO_LARGE);
  EXPECT_EQ(fault, 2 * most + 1) << "the operator of the step past the limit";
  velmora_steps_list(steps, &count);
  EXPECT_EQ(count, most);
  velmora_steps_free(steps);
  EXPECT_EQ(Calculate(many), std::to_string(most + 2));
}

TEST(Sizes, NumbersOfAnyLengthWhereNoArithmeticTakesThem) {
  // A lone number of 10 MB, or one in parentheses with a sign.
  const std::string long_number = "9." + std::string(10'000'000, '9');
  EXPECT_EQ(Calculate("-(" + long_number + ")"), "-" + long_number);
}

TEST(Sizes, TheLimitsOfExactValues) {
  const auto largest = static_cast<std::size_t>(VELMORA_LARGEST_EXACT);
  const std::string most(largest, '7');
  EXPECT_EQ(Calculate(most + " * 1.0"), "78" + std::string(largest - 2, '0'))
      << "a number of the largest length";
  EXPECT_EQ(Calculate("1 + 3" + most), "too large at 4") << "a digit more: the number";
  EXPECT_EQ(Calculate("1e999999999 + 1"), "too large at 12") << "a billion digits";
  EXPECT_EQ(Calculate("1e" + std::to_string(largest + 1) + " + 1"), "too large at 9");
  // Two factors of 10 MB: told at once, before any arithmetic on them.
  const std::string ten = std::string(10'000'000, '3');
  EXPECT_EQ(Calculate(ten + " * " + ten), "too large at 0");
  // The products of a number of half the largest length, two by two.
  const std::string half(largest / 2, '9');
  EXPECT_EQ(Calculate(half + " * " + half + " * 1.0"), "1.0e" + std::to_string(largest));
  EXPECT_EQ(Calculate(half + " * " + half + " * " + half),
            "too large at " + std::to_string(2 * half.size() + 4));
  // A quotient whose answer needs more digits than the largest.
  const std::string figures = "1." + std::string(largest + 10, '0');
  EXPECT_EQ(Calculate(figures + " / 3." + std::string(largest + 10, '0')),
            "too large at " + std::to_string(figures.size() + 1));
}

TEST(Sizes, TheWorkOfAllTheStepsTogether) {
  // A number of the largest length, and a long chain of steps on it: the digits of all
  // their exact values together pass the limit after 10,000 of them.
  const std::string number(static_cast<std::size_t>(VELMORA_LARGEST_EXACT), '1');
  std::string chain = number;
  for (int i = 0; i < 20'000; ++i) chain += " * 1";
  std::size_t fault;
  EXPECT_EQ(velmora_calculate(chain.data(), chain.size(), 0, nullptr, 0, &fault),
            VELMORA_TOO_LARGE);
  // Each step's value has 100,000 digits, about: the 10,000th or so passes the limit.
  const std::size_t step = (fault - number.size() - 1) / 4 + 1;
  EXPECT_EQ(chain[fault], '*');
  EXPECT_GE(step, 9'990u);
  EXPECT_LE(step, 10'001u);
}

}  // namespace
