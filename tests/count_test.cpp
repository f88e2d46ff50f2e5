#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "plain_blocks.h"
#include "velmora/engine.h"

namespace {

struct Case {
  std::string token;
  int expected;
  const char* why;
};

// Counts `token` by its marked significant bytes, laid out `offset` bytes into a block
// between two other tokens, the way the loop lays out its input.
int CountByMarks(const std::string& token, std::size_t offset) {
  std::string block = ("100 0.0 " + std::string(kStretchBytes, ' ')).substr(0, offset);
  if (offset > 0) block.back() = ' ';
  block += token + " 000.5";
  return static_cast<int>(MarkedBytes(block, offset, token.size()));
}

// Every case is counted as it stands, by its marks at every place in a stretch, and in
// blocks: cut at every place when it is short, in blocks of a few sizes when long.
void ExpectCounts(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE("token \"" + row.token.substr(0, 40) + "\": " + row.why);
    EXPECT_EQ(CountSignificantFigures(row.token), row.expected);
    for (std::size_t offset = 0; offset < kStretchBytes; ++offset) {
      SCOPED_TRACE("marked at " + std::to_string(offset));
      EXPECT_EQ(CountByMarks(row.token, offset), row.expected);
      if (row.token.size() > kStretchBytes) offset += 20;
    }
    // In a text, the empty token is no token at all.
    const std::vector<std::int32_t> expected =
        row.token.empty() ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{row.expected};
    if (row.token.size() < kStretchBytes) {
      for (std::size_t at = 0; at <= row.token.size(); ++at) {
        SCOPED_TRACE("cut at " + std::to_string(at));
        EXPECT_EQ(CountInBlocks(row.token, {at, at}), expected);
      }
    }
    for (const std::size_t blockSize : {1u, 7u, 4096u, 65536u}) {
      SCOPED_TRACE("blocks of " + std::to_string(blockSize));
      EXPECT_EQ(CountInBlocksOf(row.token, blockSize), expected);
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

TEST(CountSignificantFigures, TokensInBlocksCountPastThirtyTwoBits) {
  // Tokens of 2^31 bytes and more, a block of a MiB at a time.
  constexpr std::uint64_t kMiB = 1 << 20;
  const std::string sevens(kMiB, '7');
  const std::string zeros(kMiB, '0');
  struct LongCase {
    std::string first;
    const std::string& middle;
    std::uint64_t middleBytes;  // of the middle repeated, a whole number of MiB or less
    std::string last;
    int expected;
    const char* why;
  };
  const LongCase cases[] = {
      {"", sevens, 2048 * kMiB - 2, "", 2147483646, "just below the largest count"},
      {"", sevens, 2048 * kMiB, ".", 2147483647, "2^31 figures saturate"},
      {"1", zeros, 2048 * kMiB, ".", 2147483647, "2^31 zeros before the point count"},
      {"0.", zeros, 2048 * kMiB, "5", 1, "2^31 leading zeros of the fraction"},
      {"", zeros, 4096 * kMiB + 3, "12", 2, "more than 2^32 leading zeros"},
      {"12", zeros, 4096 * kMiB + 3, "", 2, "more than 2^32 trailing zeros"},
  };
  for (const LongCase& row : cases) {
    SCOPED_TRACE(row.why);
    // The middle's blocks all look alike: their masks are made once.
    const std::vector<ByteMasks> middleMasks = PlainMasksOf(row.middle);
    std::vector<ByteMasks> masks;
    std::vector<std::uint64_t> significant(middleMasks.size());
    std::vector<std::int32_t> counts;
    RunningToken running;
    CountBlock(row.first, false, running, counts);
    for (std::uint64_t left = row.middleBytes; left > 0;) {
      const std::uint64_t size = std::min(left, kMiB);
      masks = middleMasks;
      MarkBlock(running, masks.data(), static_cast<std::size_t>(size), false, significant.data());
      left -= size;
    }
    EXPECT_EQ(running.length, row.first.size() + row.middleBytes);
    CountBlock(row.last, true, running, counts);
    EXPECT_EQ(counts, std::vector<std::int32_t>{row.expected});
  }
}

TEST(CountSignificantFigures, TextsInBlocksCountAsTheirTokensOneByOne) {
  // Random tokens of the bytes that matter, some longer than a stretch, so that blocks of
  // every size cut them everywhere.
  std::mt19937 random(15);
  std::string text;
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string token;
    const std::size_t length = 1 + random() % (i % 10 == 0 ? 150 : 12);
    for (std::size_t j = 0; j < length; ++j) token += "0000..17-e"[random() % 10];
    expected.push_back(CountSignificantFigures(token));
    text += token + std::string(1 + random() % 3, ' ');
  }
  for (const std::size_t blockSize : std::initializer_list<std::size_t>{
           1, 3, kStretchBytes - 1, kStretchBytes, kStretchBytes + 1, 1000, 65536}) {
    SCOPED_TRACE("blocks of " + std::to_string(blockSize));
    EXPECT_EQ(CountInBlocksOf(text, blockSize), expected);
  }
}

}  // namespace
