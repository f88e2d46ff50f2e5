// Numbers through the C interface (velmora_count_number, velmora_round, velmora_round_each),
// and the engine's own reading and rounding at a place, which calculating builds on.
#include "velmora/numbers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/engine.h"
#include "velmora/velmora.h"

namespace {

// What a rounding gives: its text, or the name of its error.
std::string Round(std::string_view number, std::int64_t figures, unsigned flags = 0) {
  const std::int64_t length =
      velmora_round(number.data(), number.size(), figures, flags, nullptr, 0);
  switch (length) {
    case VELMORA_NOT_A_NUMBER:
      return "not a number";
    case VELMORA_BAD_FIGURES:
      return "bad figures";
    case VELMORA_OUT_OF_RANGE:
      return "out of range";
  }
  std::string text(static_cast<std::size_t>(length), '#');
  EXPECT_EQ(velmora_round(number.data(), number.size(), figures, flags, text.data(), text.size()),
            length);
  return text;
}

bool IsError(std::string_view result) {
  return result == "not a number" || result == "bad figures" || result == "out of range";
}

struct RoundCase {
  std::string number;
  std::int64_t figures;
  std::string rounded;  // ties away from zero
  std::string toEven;   // ties to even, where that differs
  const char* why;
};

// Each row rounded both ways; into room of every size around its length, nothing written
// past the room; and what it gives, rounded again, is itself, with the figures asked for.
void ExpectRounded(const std::vector<RoundCase>& cases) {
  for (const RoundCase& row : cases) {
    SCOPED_TRACE("\"" + row.number.substr(0, 50) + "\" to " + std::to_string(row.figures) + ": " +
                 row.why);
    const std::string& even = row.toEven.empty() ? row.rounded : row.toEven;
    EXPECT_EQ(Round(row.number, row.figures), row.rounded);
    EXPECT_EQ(Round(row.number, row.figures, VELMORA_TIES_TO_EVEN), even);
    if (IsError(row.rounded)) continue;

    const std::size_t size = row.rounded.size();
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, size - 1, size}) {
      std::string room(size + 4, '#');
      EXPECT_EQ(velmora_round(row.number.data(), row.number.size(), row.figures, 0, room.data(),
                              capacity),
                static_cast<std::int64_t>(size));
      EXPECT_EQ(room, row.rounded.substr(0, capacity) + std::string(size + 4 - capacity, '#'))
          << "with room for " << capacity;
    }
    for (const std::string& result : {row.rounded, even}) {
      if (velmora_count_number(result.data(), result.size()) == 0) continue;  // a zero
      EXPECT_EQ(velmora_count_number(result.data(), result.size()), row.figures) << result;
      EXPECT_EQ(Round(result, row.figures), result);
      EXPECT_EQ(Round(result, row.figures, VELMORA_TIES_TO_EVEN), result);
    }
  }
}

TEST(Round, WithoutAnExponentTheDigitsShowTheFigures) {
  ExpectRounded({
      {"0.004567", 2, "0.0046", "", "p < 0 with no integer digits: 0, a point, down to 10^p"},
      {"2.5", 3, "2.50", "", "p < 0: zeros added past the number's own figures"},
      {"12.345", 3, "12.3", "", "p < 0 with integer digits"},
      {"1234", 4, "1234", "", "p = 0, dN not a zero: the digits"},
      {"1000", 4, "1000.", "", "p = 0, dN a zero: a point makes it count"},
      {"1234", 2, "1200", "", "p > 0, dN not a zero: the digits, then p zeros"},
      {"1234", 3, "1230", "", "p > 0, dN not a zero"},
      {"1204", 3, "1.20e3", "", "p > 0, dN a zero: only an exponent shows it"},
      {"100", 2, "1.0e2", "", "p > 0, dN a zero added past the figures"},
      {"10", 2, "10.", "", "p = 0, dN a zero added past the figures"},
      {"1", 5, "1.0000", "", "zeros added after a point that was not there"},
      {"12", 2, "12", "", "as many figures as it has"},
      {"0.1", 3, "0.100", "", "zeros added to a fraction"},
      {"1200.", 2, "1200", "", "its own figures fewer: the point goes"},
      {"0.000123456789012345678901234567890", 25, "0.0001234567890123456789012346", "",
       "exact past the 17th figure"},
      {"13.5224", 2, "14", "", "no trailing zero lost, none added"},
      {"2.675", 3, "2.68", "", "2.675 is exactly a tie on its digits"},
  });
}

TEST(Round, WithAnExponentScientificWithItsLetter) {
  ExpectRounded({
      {"12.34e5", 2, "1.2e6", "", "the exponent of d1, not of the digits typed"},
      {"4.567E-3", 2, "4.6E-3", "", "the letter as typed, a negative exponent"},
      {"5e3", 1, "5e3", "", "one figure: no point"},
      {"1.25e+07", 2, "1.3e7", "1.2e7", "no + and no leading zeros in the exponent"},
      {"1.25E-07", 2, "1.3E-7", "1.2E-7", "no leading zeros in a negative exponent"},
      {"5e0", 2, "5.0e0", "", "an exponent of zero is written"},
      {"0.5e1", 1, "5e0", "", "leading zeros of the mantissa go"},
      {"1e3", 3, "1.00e3", "", "zeros added"},
      {"123e-2", 1, "1e0", "", "the exponent moves with the point"},
      {"0.0e5", 1, "0.0e5", "", "a zero with an exponent, unchanged"},
  });
}

TEST(Round, TheSignAsTypedAndNoLeadingZeros) {
  ExpectRounded({
      {"+7", 2, "+7.0", "", "a plus sign kept"},
      {"-0.004567", 2, "-0.0046", "", "a minus sign kept"},
      {"007.5", 1, "8", "", "leading zeros go"},
      {".5", 2, "0.50", "", "a zero before the point"},
      {"-1.20E-3", 2, "-1.2E-3", "", "a sign and an exponent"},
      {"+.5e+0", 1, "+5e-1", "", "every optional part at once"},
      {"-0012.50", 3, "-12.5", "-12.5", "leading zeros after a sign"},
  });
}

TEST(Round, ACarryMayMakeANewDigit) {
  ExpectRounded({
      {"9.99", 2, "10.", "", "into a new digit at the ones: the point keeps the zero"},
      {"999", 2, "1.0e3", "", "into a new digit above the ones: an exponent keeps the zero"},
      {"0.0995", 2, "0.10", "", "into a new digit in the fraction"},
      {"9.5", 1, "10", "", "one figure: its zero needs nothing"},
      {"99.96", 3, "100.", "", "through two nines"},
      {"0.999", 1, "1", "", "from the fraction into the ones"},
      {"9.99e5", 2, "1.0e6", "", "the exponent goes up"},
      {"9999", 3, "1.00e4", "", "the place goes up"},
      {"-9.99", 2, "-10.", "", "away from zero for a negative number"},
      {"0.9996", 3, "1.00", "", "the fraction's figures stay"},
      {"1.95", 2, "2.0", "", "a carry that stops in a digit"},
      {"19.96", 3, "20.0", "", "a carry across the point"},
  });
}

TEST(Round, TiesAwayFromZeroOrToEven) {
  ExpectRounded({
      {"2.5", 1, "3", "2", "a tie: up, or to the even 2"},
      {"3.5", 1, "4", "4", "a tie to an even 4 both ways"},
      {"-2.5", 1, "-3", "-2", "away from zero when negative"},
      {"0.125", 2, "0.13", "0.12", "a tie in the fraction"},
      {"12.5", 2, "13", "12", "the even digit before the point, the tie after it"},
      {"1.25", 2, "1.3", "1.2", "both after the point"},
      {"25", 1, "30", "20", "a tie in a whole number"},
      {"1.5e3", 1, "2e3", "2e3", "a tie with an exponent"},
      {"2.50001", 1, "3", "3", "above half: no tie"},
      {"2.4999", 1, "2", "2", "below half: no tie"},
      {"2.500000000000000000000000000000000000001", 1, "3", "3",
       "a figure 40 digits on breaks the tie"},
      {"2.500000000000000000000000000000000000000", 1, "3", "2", "a tie 40 digits long"},
      {"9.5", 1, "10", "10", "a tie up to even, with a carry"},
      {"0.5", 1, "0.5", "0.5", "no figure dropped"},
  });
}

TEST(Round, ManyFigures) {
  const std::string forty = "1234567890123456789012345678901234567890";
  ExpectRounded({
      {forty, 40, forty + ".", "", "40 figures, the last a zero at the ones: a point"},
      {forty, 39, forty, "", "39 figures, the zero not one of them"},
      {forty, 38, "1234567890123456789012345678901234567900", "", "a carry at the 38th"},
      {forty, 41, "1234567890123456789012345678901234567890.0", "", "one zero added"},
      {forty, 19, "1234567890123456789000000000000000000000", "", "the figures, then zeros"},
      {forty, 20, "1.2345678901234567890e39", "", "a last figure of zero far above the ones"},
      {"0." + forty, 39, "0.123456789012345678901234567890123456789", "", "in the fraction"},
      {std::string(40, '9'), 39, "1." + std::string(38, '0') + "e40", "",
       "a carry through 40 nines"},
      {std::string(40, '9') + ".", 40, std::string(40, '9'), "", "40 nines kept, no point needed"},
      {"4" + std::string(39, '9'), 1, "5" + std::string(39, '0'), "", "a carry to one figure"},
      {"1", 60, "1." + std::string(59, '0'), "", "59 zeros added"},
  });
}

TEST(Round, ExponentsNearTheLimit) {
  ExpectRounded({
      {"1e999999999999999999", 1, "1e999999999999999999", "", "the largest exponent"},
      {"1.5e999999999999999999", 1, "2e999999999999999999", "", "rounded there"},
      {"9.5e999999999999999999", 1, "out of range", "", "a carry past the largest"},
      {"9.5e999999999999999999", 2, "9.5e999999999999999999", "", "no carry"},
      {"12e999999999999999999", 1, "out of range", "", "d1's exponent is past the largest"},
      {"0.12e999999999999999999", 2, "1.2e999999999999999998", "", "d1's exponent below it"},
      {"1e-999999999999999999", 3, "1.00e-999999999999999999", "", "the least exponent"},
      {"10e-999999999999999999", 1, "1e-999999999999999998", "", "d1's exponent above it"},
      {"0.01e-999999999999999998", 1, "out of range", "", "d1's exponent past the least"},
      {"1e1000000000000000000", 1, "out of range", "", "an exponent of 19 digits"},
      {"1e-1000000000000000000", 1, "out of range", "", "a negative one of 19 digits"},
      {"1e00000000000000000000000000001", 1, "1e1", "", "leading zeros do not count"},
      {"0e1000000000000000000", 1, "out of range", "", "a zero's exponent too"},
      {"1e99999999999999999999999999999", 1, "out of range", "", "far past the largest"},
  });
}

TEST(Round, AZeroComesBackUnchanged) {
  ExpectRounded({
      {"0", 3, "0", "", "a lone zero"},
      {"0.000", 1, "0.000", "", "a zero to thousandths"},
      {"-0.0", 2, "-0.0", "", "its sign"},
      {"+0e7", 1, "+0e7", "", "its exponent"},
      {"000", 1, "000", "", "its leading zeros"},
      {".0", 1, ".0", "", "no digit before its point"},
  });
}

TEST(Round, WhatIsNotANumber) {
  ExpectRounded({
      {"", 1, "not a number", "", "the empty text"},
      {" 1", 1, "not a number", "", "a space before"},
      {"1 ", 1, "not a number", "", "a space after"},
      {"1,5", 1, "not a number", "", "a comma"},
      {"inf", 1, "not a number", "", "infinity"},
      {"nan", 1, "not a number", "", "not a number"},
      {"0x1A", 1, "not a number", "", "hexadecimal"},
      {"\xd9\xa1", 1, "not a number", "", "an Arabic-Indic digit"},
      {"\xef\xbc\x91", 1, "not a number", "", "a full-width digit"},
      {"1.2.3", 1, "not a number", "", "a second point"},
      {".", 1, "not a number", "", "a point with no digit"},
      {"+", 1, "not a number", "", "a sign alone"},
      {"--1", 1, "not a number", "", "two signs"},
      {"e5", 1, "not a number", "", "an exponent alone"},
      {".e5", 1, "not a number", "", "a point and an exponent"},
      {"1e", 1, "not a number", "", "an exponent with no digits"},
      {"1e+", 1, "not a number", "", "an exponent's sign with no digits"},
      {"1e1.5", 1, "not a number", "", "a point in the exponent"},
      {"1ee5", 1, "not a number", "", "two letters"},
      {"1e5e5", 1, "not a number", "", "two exponents"},
      {"1d5", 1, "not a number", "", "another letter"},
      {std::string("1\0", 2), 1, "not a number", "", "a NUL"},
      {"1e99999999999999999999x", 1, "not a number", "", "past the largest, then not one"},
  });
}

TEST(Round, FiguresBelowOneOrPastTheLargest) {
  ExpectRounded({
      {"1.5", 0, "bad figures", "", "no figures"},
      {"1.5", -3, "bad figures", "", "fewer than none"},
      {"x", 0, "bad figures", "", "figures are looked at before the text"},
      {"1.5", VELMORA_LARGEST_EXPONENT + 1, "bad figures", "", "more than can be held"},
  });
}

TEST(CountNumber, AMantissasFiguresByTheCountingRules) {
  const struct {
    std::string number;
    std::int32_t figures;
    const char* why;
  } cases[] = {
      {"-1.20E-3", 3, "without its sign and exponent (counted as typed, 7)"},
      {"+007.50", 3, "a sign's leading zeros"},
      {"1200", 2, "a whole number's trailing zeros"},
      {"1200.", 4, "with a point"},
      {"0.0050", 2, "zeros after the point before the first figure"},
      {"0.000", 0, "a zero"},
      {"-0e5", 0, "a zero with a sign and exponent"},
      {".5", 1, "no integer part"},
      {"5.", 1, "no fraction"},
      {"1e99999999999999999999", 1, "an exponent out of range: the figures still count"},
      {"1.2.3", VELMORA_NOT_A_NUMBER, "not a number"},
      {"", VELMORA_NOT_A_NUMBER, "the empty text"},
      {"1e", VELMORA_NOT_A_NUMBER, "an exponent with no digits"},
  };
  std::vector<const char*> numbers;
  std::vector<std::size_t> lengths;
  std::vector<std::int32_t> expected;
  for (const auto& row : cases) {
    EXPECT_EQ(velmora_count_number(row.number.data(), row.number.size()), row.figures)
        << row.number << ": " << row.why;
    numbers.push_back(row.number.empty() ? nullptr : row.number.data());
    lengths.push_back(row.number.size());
    expected.push_back(row.figures);
  }
  EXPECT_EQ(velmora_count_number(nullptr, 0), VELMORA_NOT_A_NUMBER);
  // The column at once, each as it is alone.
  std::vector<std::int32_t> figures(numbers.size(), 77);
  velmora_count_number_each(numbers.data(), lengths.data(), numbers.size(), figures.data());
  EXPECT_EQ(figures, expected);
  velmora_count_number_each(nullptr, nullptr, 0, nullptr);
}

TEST(RoundEach, ColumnOfCellsIntoOneBuffer) {
  const std::vector<std::string> cells = {"2.5",  "x",  "0.0995", "", "9.5e999999999999999999",
                                          "-0.0", "25", "999"};
  const std::vector<std::string> expected = {
      "3", "not a number", "0.1", "not a number", "out of range", "-0.0", "30", "1000"};
  std::vector<const char*> numbers;
  std::vector<std::size_t> lengths;
  for (const std::string& cell : cells) {
    numbers.push_back(cell.empty() ? nullptr : cell.data());
    lengths.push_back(cell.size());
  }
  std::string all;
  for (const std::string& text : expected) all += IsError(text) ? "" : text;

  for (const std::size_t capacity : {std::size_t{0}, std::size_t{4}, all.size(), all.size() + 3}) {
    SCOPED_TRACE("room for " + std::to_string(capacity));
    std::string room(all.size() + 3, '#');
    std::vector<std::int64_t> results(cells.size(), 77);
    EXPECT_EQ(velmora_round_each(numbers.data(), lengths.data(), cells.size(), 1, 0,
                                 capacity == 0 ? nullptr : room.data(), capacity, results.data()),
              static_cast<std::int64_t>(all.size()));
    const std::size_t written = std::min(capacity, all.size());
    EXPECT_EQ(room, all.substr(0, written) + std::string(room.size() - written, '#'));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string one = Round(cells[i], 1);
      EXPECT_EQ(results[i], IsError(one) ? velmora_round(numbers[i], lengths[i], 1, 0, nullptr, 0)
                                         : static_cast<std::int64_t>(one.size()))
          << cells[i];
    }
  }

  // Ties to even for the whole column; figures below 1 for none of it.
  std::vector<std::int64_t> results(cells.size(), 77);
  std::string room(16, '#');
  EXPECT_EQ(velmora_round_each(numbers.data(), lengths.data(), cells.size(), 1,
                               VELMORA_TIES_TO_EVEN, room.data(), room.size(), results.data()),
            14);
  EXPECT_EQ(room.substr(0, 15), "20.1-0.0201000#");
  room.assign(16, '#');
  results.assign(cells.size(), 77);
  EXPECT_EQ(velmora_round_each(numbers.data(), lengths.data(), cells.size(), 0, 0, room.data(),
                               room.size(), results.data()),
            VELMORA_BAD_FIGURES);
  EXPECT_EQ(room, std::string(16, '#'));
  EXPECT_EQ(results, std::vector<std::int64_t>(cells.size(), 77));
  EXPECT_EQ(velmora_round_each(nullptr, nullptr, 0, 1, 0, nullptr, 0, nullptr), 0);
}

TEST(ExplainRound, WhatWasKeptWhatDecidedAndHowItIsWritten) {
  const struct {
    const char* number;
    std::int64_t figures;
    unsigned flags;
    velmora_rounding how;  // first, decider, carried, added, place, outcome, form
    const char* why;
  } cases[] = {
      {"0.004567", 2, 0, {4, 6, 0, 0, -4, VELMORA_UP, VELMORA_WRITTEN_FRACTION}, "a 6 raises 5"},
      {"1234", 2, 0, {0, 2, 0, 0, 2, VELMORA_DOWN, VELMORA_WRITTEN_ZEROS}, "a 3 keeps the 2"},
      {"1204", 3, 0, {0, 3, 0, 0, 1, VELMORA_DOWN, VELMORA_WRITTEN_EXPONENT}, "a last zero above"},
      {"2.5", 3, 0, {0, -1, 0, 1, -2, VELMORA_ALL_KEPT, VELMORA_WRITTEN_FRACTION}, "a zero added"},
      {"2.5",
       1,
       0,
       {0, 2, 0, 0, 0, VELMORA_TIE_UP, VELMORA_WRITTEN_WHOLE},
       "a tie, away from zero"},
      {"2.5",
       1,
       VELMORA_TIES_TO_EVEN,
       {0, 2, 0, 0, 0, VELMORA_TIE_DOWN, VELMORA_WRITTEN_WHOLE},
       "a tie to the even 2"},
      {"3.5",
       1,
       VELMORA_TIES_TO_EVEN,
       {0, 2, 0, 0, 0, VELMORA_TIE_UP, VELMORA_WRITTEN_WHOLE},
       "a tie from the odd 3 to the even 4"},
      {"1.95",
       2,
       0,
       {0, 3, 1, 0, -1, VELMORA_TIE_UP, VELMORA_WRITTEN_FRACTION},
       "a carry over a 9"},
      {"9.99", 2, 0, {0, 3, 2, 0, 0, VELMORA_NEW_DIGIT, VELMORA_WRITTEN_POINT}, "a new digit: 10."},
      {"999", 2, 0, {0, 2, 2, 0, 2, VELMORA_NEW_DIGIT, VELMORA_WRITTEN_EXPONENT}, "1.0e3"},
      {"-007.50", 5, 0, {3, -1, 0, 2, -4, VELMORA_ALL_KEPT, VELMORA_WRITTEN_FRACTION}, "a sign"},
      {"4.567E-3", 2, 0, {0, 3, 0, 0, -4, VELMORA_UP, VELMORA_WRITTEN_SCIENTIFIC}, "its exponent"},
      {"-0.0", 2, 0, {-1, -1, 0, 0, -1, VELMORA_ALL_KEPT, VELMORA_WRITTEN_ZERO}, "a zero"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.number) + " to " + std::to_string(row.figures) + ": " + row.why);
    velmora_rounding how{};
    const std::string_view number(row.number);
    ASSERT_EQ(velmora_explain_round(number.data(), number.size(), row.figures, row.flags, &how),
              velmora_round(number.data(), number.size(), row.figures, row.flags, nullptr, 0));
    EXPECT_EQ(how.first, row.how.first);
    EXPECT_EQ(how.decider, row.how.decider);
    EXPECT_EQ(how.carried, row.how.carried);
    EXPECT_EQ(how.added, row.how.added);
    if (how.form != VELMORA_WRITTEN_ZERO) {
      EXPECT_EQ(how.place, row.how.place);
    }
    EXPECT_EQ(how.outcome, row.how.outcome);
    EXPECT_EQ(how.form, row.how.form);
  }
  velmora_rounding untouched{7, 7, 7, 7, 7, 7, 7};
  velmora_rounding how = untouched;
  EXPECT_EQ(velmora_explain_round("1,5", 3, 2, 0, &how), VELMORA_NOT_A_NUMBER);
  EXPECT_EQ(velmora_explain_round("1.5", 3, 0, 0, &how), VELMORA_BAD_FIGURES);
  EXPECT_EQ(velmora_explain_round("9.5e999999999999999999", 22, 1, 0, &how), VELMORA_OUT_OF_RANGE);
  EXPECT_EQ(std::memcmp(&how, &untouched, sizeof how), 0) << "nothing said of an error";
}

// --- the engine's reading and rounding, as calculating takes them

TEST(ReadNumber, ItsPartsAsTyped) {
  Number number;
  ASSERT_EQ(ReadNumber("-1.20E-3", number), NumberError::kNone);
  EXPECT_EQ(number.sign, '-');
  EXPECT_EQ(number.mantissa, "1.20");
  EXPECT_EQ(number.point, 1u);
  EXPECT_TRUE(number.HasPoint());
  EXPECT_EQ(number.exponentLetter, 'E');
  EXPECT_EQ(number.exponent, -3);
  EXPECT_EQ(FiguresOf(number), 3);
  const Digits digits = DigitsOf(number);
  EXPECT_EQ(digits.high, "1");
  EXPECT_EQ(digits.low, "20");
  EXPECT_EQ(digits.lastPlace, -5);

  ASSERT_EQ(ReadNumber("1200", number), NumberError::kNone);
  EXPECT_EQ(number.sign, 0);
  EXPECT_FALSE(number.HasPoint());
  EXPECT_EQ(number.exponentLetter, 0);
  EXPECT_EQ(DigitsOf(number).lastPlace, 0);

  ASSERT_EQ(ReadNumber(".5e+999999999999999999", number), NumberError::kNone);
  EXPECT_EQ(number.exponent, kLargestExponent);
  EXPECT_EQ(DigitsOf(number).lastPlace, kLargestExponent - 1);
  EXPECT_EQ(ReadNumber("5e-1000000000000000000", number), NumberError::kOutOfRange);
  EXPECT_EQ(number.mantissa, "5");
}

TEST(RoundAtPlace, TheLastDigitKeptIsAtThePlace) {
  const struct {
    std::string number;
    std::int64_t place;
    std::string rounded;  // ties away from zero
    std::string toEven;
    const char* why;
  } cases[] = {
      {"12.34", -1, "12.3", "12.3", "digits dropped"},
      {"12.34", -4, "12.3400", "12.3400", "zeros added down to the place"},
      {"1234", 2, "1200", "1200", "above the ones"},
      {"9.96", -1, "10.0", "10.0", "a carry into a new digit: one figure more"},
      {"0.006", -2, "0.01", "0.01", "no figure at the place: a carry makes one"},
      {"0.004", -2, "0.00", "0.00", "nothing left: a zero to the place"},
      {"0.005", -2, "0.01", "0.00", "a tie above no figure: 0 is even"},
      {"5", 1, "10", "0e1", "a tie at the digits' first"},
      {"950", 3, "1000", "1000", "the first digit decides"},
      {"49", 2, "0e2", "0e2", "less than half: a zero to the hundreds"},
      {"50", 3, "0e3", "0e3", "the place far above the digits"},
      {"0.0", -3, "0.000", "0.000", "a zero to its place"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.number + " at 10^" + std::to_string(row.place) + ": " + row.why);
    Number number;
    ASSERT_EQ(ReadNumber(row.number, number), NumberError::kNone);
    for (const Ties ties : {Ties::kAwayFromZero, Ties::kToEven}) {
      const Rounded rounded = RoundAtPlace(DigitsOf(number), row.place, ties);
      std::string text(64, '#');
      TextOut out{text.data(), text.size()};
      ASSERT_EQ(WriteNumber(rounded, 0, 0, out), NumberError::kNone);
      text.resize(static_cast<std::size_t>(out.length));
      EXPECT_EQ(text, ties == Ties::kAwayFromZero ? row.rounded : row.toEven);
      EXPECT_EQ(rounded.lastPlace, row.place);
    }
  }
}

// --- random numbers: what every rounding must hold

TEST(Round, RandomNumbersKeepTheirFiguresAndRoundToThemselves) {
  std::mt19937 random(44);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random()) % n; };
  for (int round = 0; round < 100000; ++round) {
    // Zeros and nines, where carries and placeholders are, more often than other digits.
    std::string number = below(4) == 0 ? "-" : below(4) == 0 ? "+" : "";
    const std::size_t digits = 1 + below(round % 100 == 0 ? 300 : 12);
    const std::size_t point = below(digits + 3);
    for (std::size_t i = 0; i < digits; ++i) {
      if (i == point) number += '.';
      number += "0000999951234"[below(13)];
    }
    if (point == digits) number += '.';
    if (below(3) == 0) {
      number += below(2) == 0 ? "e" : "E-";
      number += std::to_string(below(5) == 0 ? kLargestExponent - below(400) : below(40));
    }
    const std::int64_t figures = 1 + static_cast<std::int64_t>(below(round % 10 == 0 ? 320 : 14));
    SCOPED_TRACE(number + " to " + std::to_string(figures));

    const std::string away = Round(number, figures);
    const std::string even = Round(number, figures, VELMORA_TIES_TO_EVEN);
    if (away == "out of range") continue;  // a carry past the largest exponent
    ASSERT_FALSE(IsError(away)) << away;
    const std::int32_t own = velmora_count_number(number.data(), number.size());
    for (const std::string& rounded : {away, even}) {
      if (own == 0) {
        EXPECT_EQ(rounded, number) << "a zero comes back unchanged";
        continue;
      }
      EXPECT_EQ(velmora_count_number(rounded.data(), rounded.size()), figures) << rounded;
      EXPECT_EQ(Round(rounded, figures), rounded);
      EXPECT_EQ(Round(rounded, figures, VELMORA_TIES_TO_EVEN), rounded);
      EXPECT_EQ(rounded[0] == '-' || rounded[0] == '+' ? rounded[0] : 0,
                number[0] == '-' || number[0] == '+' ? number[0] : 0)
          << "the sign as typed";
      if (number.find_first_of("eE") != std::string::npos) {
        EXPECT_NE(rounded.find(number.find('E') != std::string::npos ? 'E' : 'e'),
                  std::string::npos)
            << "the letter as typed";
      }
    }
    if (HasFailure()) return;
  }
}

// --- a number of 100 MB

TEST(Round, ANumberOf100MegabytesRoundsExactly) {
  constexpr std::size_t kDigits = 100'000'000;
  std::string number = "4" + std::string(kDigits - 1, '9');
  std::string room(kDigits + 16, '#');
  const auto RoundInto = [&](std::int64_t figures, unsigned flags) {
    const std::int64_t length =
        velmora_round(number.data(), number.size(), figures, flags, room.data(), room.size());
    return std::string_view(room.data(),
                            static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
  };
  // To one figure: a whole number, its zeros written out.
  std::string_view text = RoundInto(1, 0);
  EXPECT_EQ(text.size(), kDigits);
  EXPECT_EQ(text[0], '5');
  EXPECT_EQ(text.find_first_not_of('0', 1), std::string_view::npos);
  // A carry through every digit but the first, which ends above the ones in a zero.
  text = RoundInto(kDigits - 1, 0);
  EXPECT_EQ(text.size(), kDigits + 9);  // "5." then zeros, then "e99999999"
  EXPECT_EQ(text.substr(0, 2), "5.");
  EXPECT_EQ(text.substr(2, kDigits - 2).find_first_not_of('0'), std::string_view::npos);
  EXPECT_EQ(text.substr(kDigits), "e99999999");
  EXPECT_EQ(velmora_count_number(text.data(), text.size()), kDigits - 1);

  // A tie, or not, decided by the last of 100 million digits after a point.
  number = "0." + std::string(kDigits / 2, '2') + "5" + std::string(kDigits / 2 - 2, '0') + "1";
  text = RoundInto(kDigits / 2, VELMORA_TIES_TO_EVEN);
  EXPECT_EQ(text.size(), 2 + kDigits / 2);
  EXPECT_EQ(text.substr(text.size() - 3), "223");
  number.back() = '0';
  EXPECT_EQ(RoundInto(kDigits / 2, VELMORA_TIES_TO_EVEN).substr(text.size() - 3), "222");
  EXPECT_EQ(RoundInto(kDigits / 2, 0).substr(text.size() - 3), "223");
  number.back() = 'x';
  EXPECT_EQ(velmora_round(number.data(), number.size(), 3, 0, nullptr, 0), VELMORA_NOT_A_NUMBER);
}

}  // namespace
