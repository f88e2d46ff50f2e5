#include "counting/count.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct Case {
  std::string token;
  int expected;
  const char* why;
};

// Every case is counted as it stands and in its padded form, where the bytes after the
// token are read too and must not change the count, whatever they are.
void ExpectCounts(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE("token \"" + row.token + "\": " + row.why);
    EXPECT_EQ(CountSignificantFigures(row.token), row.expected);
    for (const char padding : {'0', '.', '7', ' ', '\0'}) {
      const std::string padded = row.token + std::string(kTokenPadding, padding);
      SCOPED_TRACE(std::string("padded with '") + padding + "'");
      EXPECT_EQ(CountSignificantFiguresPadded(std::string_view(padded).substr(0, row.token.size())),
                row.expected);
    }
  }
}

TEST(CountSignificantFigures, WholeNumbersDropLeadingAndTrailingZeros) {
  ExpectCounts({
      {"", 0, "no figures"},
      {"0", 0, "a lone zero"},
      {"000", 0, "zeros alone, of any length"},
      {"5", 1, "one figure"},
      {"1200", 2, "trailing zeros are placeholders"},
      {"1002", 4, "zeros between figures count"},
      {"0100", 1, "leading and trailing zeros both dropped"},
      {"007", 1, "leading zeros dropped"},
      {"10203000", 5, "inner zeros kept, trailing run dropped"},
      {"00700", 1, "trailing run never reaches into the leading zeros"},
      {"12345678", 8, "one whole word of figures"},
      {"10000000", 1, "one whole word, trailing run"},
      {"00000000", 0, "one whole word of zeros"},
      {"100000000", 1, "one byte past a word"},
      {"1000000000000001", 16, "sixteen bytes, zeros between"},
      {"0000000000000000", 0, "sixteen zeros"},
      {"10000000000000000", 1, "seventeen bytes, trailing run"},
  });
}

TEST(CountSignificantFigures, SignificantIntegerPartKeepsEveryZeroAfterIt) {
  ExpectCounts({
      {"100.", 3, "zeros before the point count"},
      {"12.30", 4, "trailing zeros of the fraction count"},
      {"0012.50", 4, "leading zeros dropped, all else counts"},
      {"1200.0", 5, "every zero after the first figure"},
      {"3.14159", 6, "plain decimal"},
      {"-0.5", 3, "a sign makes the integer part significant"},
      {"-.5", 2, "a sign alone is a significant integer part"},
  });
}

TEST(CountSignificantFigures, ZeroIntegerPartCountsOnlyTheFraction) {
  ExpectCounts({
      {"0.0050", 2, "fraction less its leading zeros"},
      {"00.50", 2, "longer zero integer part"},
      {".5", 1, "empty integer part"},
      {".000120", 3, "fraction zeros before the first figure dropped"},
      {"0.000", 0, "fraction of zeros only"},
      {"0.", 0, "nothing after the point"},
      {".", 0, "the point alone"},
      {"000.", 0, "zeros and a point"},
      {"0.000005", 1, "one whole word, the figure last"},
      {"0000000.", 0, "one whole word, the point last"},
      {"0.00000000000005", 1, "sixteen bytes, the figure last"},
      {"000000000000000.5", 1, "the point past sixteen bytes"},
  });
}

TEST(CountSignificantFigures, OnlyTheFirstPointIsThePoint) {
  ExpectCounts({
      {"1.2.3", 4, "second point is a figure"},
      {"0.5.0", 3, "second point is a figure"},
      {"..", 1, "second point after an empty integer part"},
      {"0..0", 2, "second point then a trailing zero"},
      {"0.0000.0", 2, "second point last but one in a word"},
  });
}

TEST(CountSignificantFigures, EveryOtherByteIsAFigure) {
  ExpectCounts({
      {"-5", 2, "a sign counts"},
      {"+7", 2, "a sign counts"},
      {"1,5", 3, "a comma is not a decimal point"},
      {"1,000", 2, "a comma ends no run: trailing zeros still dropped"},
      {"1e5", 3, "letters count"},
      {"1e10", 3, "exponent zeros are trailing zeros of a whole token"},
      {"abc", 3, "no validation"},
      {"Exit", 4, "capitalised, an ordinary token"},
      {"exits", 5, "an ordinary token"},
      {"exit.", 4, "point dropped, letters count"},
      {"0\xff\x80", 2, "high bytes are figures; the leading zero is not"},
  });
}

TEST(CountSignificantFigures, LongTokensCountExactly) {
  const std::string zeros(1 << 20, '0');
  ExpectCounts({
      {"1" + zeros, 1, "a long trailing run"},
      {zeros + "1" + zeros + "1" + zeros, static_cast<int>(zeros.size()) + 2, "a long inner run"},
      {"0." + zeros + "5", 1, "a long run after a zero integer part"},
      {"1." + zeros, static_cast<int>(zeros.size()) + 1, "a long measured fraction"},
  });
}

}  // namespace
