#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "counted_texts.h"
#include "every_kernel.h"
#include "velmora/engine.h"

namespace {

// The bytes the engine works on at once.
constexpr std::size_t kChunkBytes = 64;

struct Case {
  std::string token;
  int expected;
  const char* why;
};

// Every case is counted as it stands, plainly and with the reasons for each byte; then
// by the engine with every kernel, between other tokens at every place of a chunk, and
// in pieces: cut at every place when it is short, in pieces of a few sizes when long.
void ExpectCounts(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE("token \"" + row.token.substr(0, 40) + "\": " + row.why);
    EXPECT_EQ(CountSignificantFigures(row.token), row.expected);
    std::vector<ByteReason> reasons(row.token.size());
    EXPECT_EQ(ExplainSignificantFigures(row.token, reasons.data()), row.expected);
    EXPECT_EQ(std::count_if(reasons.begin(), reasons.end(),
                            [](ByteReason reason) {
                              return reason == ByteReason::kDigit || reason == ByteReason::kOther;
                            }),
              row.expected);
    // In a column of tokens, each counted alone, its bytes ending where its memory does.
    const std::vector<char> alone(row.token.begin(), row.token.end());
    const char* const column[] = {"0.50", alone.data(), "\t"};
    const std::size_t lengths[] = {4, alone.size(), 1};
    for (const Kernel& kernel : Kernels()) {
      if (!kernel.runsHere()) continue;
      std::int32_t counts[3] = {-1, -1, -1};
      CountEachToken(column, lengths, 3, counts, kernel);
      EXPECT_EQ(counts[1], row.expected) << kernel.name;
      EXPECT_EQ(counts[0], 2) << kernel.name;
      EXPECT_EQ(counts[2], 1) << kernel.name;
    }

    for (const Kernel& kernel : Kernels()) {
      if (!kernel.runsHere()) continue;
      SCOPED_TRACE(std::string("kernel ") + kernel.name);
      for (std::size_t offset = 0; offset < kChunkBytes; ++offset) {
        // The way the loop lays out its input: other tokens before and after it.
        std::string text = ("100 0.0 " + std::string(kChunkBytes, ' ')).substr(0, offset);
        if (offset > 0) text.back() = ' ';
        text += row.token + " 000.5";
        SCOPED_TRACE("at " + std::to_string(offset));
        EXPECT_EQ(CountedInPieces(text, {}, kernel), PlainlyCounted(text));
        if (row.token.size() > kChunkBytes) offset += 20;
      }
      const CountedText expected = PlainlyCounted(row.token);
      if (row.token.size() < kChunkBytes) {
        for (std::size_t at = 0; at <= row.token.size(); ++at) {
          SCOPED_TRACE("cut at " + std::to_string(at));
          EXPECT_EQ(CountedInPieces(row.token, {at, at}, kernel), expected);
        }
      }
      for (const std::size_t pieceSize : {1u, 7u, 4096u, 65536u}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        EXPECT_EQ(CountedInPiecesOf(row.token, pieceSize, kernel), expected);
      }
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

TEST(CountEachToken, RandomTokensOfEveryShortLengthAsThePlainRuleSays) {
  // Zeros and points most, as the rules turn on them, whitespace and NUL (figures in a
  // token counted alone) and high bytes; each token in memory of its own.
  std::mt19937 random(46);
  const std::string_view alphabet("0000000....1259-e \t\n\0\xff", 22);
  std::vector<std::vector<char>> tokens;
  for (int round = 0; round < 20000; ++round) {
    std::vector<char> token(random() % 70);
    const char repeated = alphabet[random() % alphabet.size()];
    const bool runs = random() % 4 == 0;
    for (char& byte : token)
      byte = runs && random() % 3 != 0 ? repeated : alphabet[random() % alphabet.size()];
    tokens.push_back(std::move(token));
  }
  std::vector<const char*> column;
  std::vector<std::size_t> lengths;
  for (const std::vector<char>& token : tokens) {
    column.push_back(token.data());
    lengths.push_back(token.size());
  }
  for (const Kernel& kernel : Kernels()) {
    if (!kernel.runsHere()) continue;
    SCOPED_TRACE(std::string("kernel ") + kernel.name);
    std::vector<std::int32_t> counts(tokens.size(), -1);
    CountEachToken(column.data(), lengths.data(), column.size(), counts.data(), kernel);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string_view token(tokens[i].data(), tokens[i].size());
      ASSERT_EQ(counts[i], CountSignificantFigures(token)) << "\"" << token << "\"";
    }
  }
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

TEST(CountSignificantFigures, TokensInPiecesCountPastThirtyTwoBits) {
  // Tokens of 2^31 bytes and more, a MiB at a time, with the kernel the processor runs.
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
    std::vector<CountedToken> tokens;
    TextCounter counter = StartText();
    CountPiece(counter, row.first.data(), row.first.size(), Collect(&tokens));
    for (std::uint64_t left = row.middleBytes; left > 0;) {
      const std::uint64_t size = std::min(left, kMiB);
      CountPiece(counter, row.middle.data(), static_cast<std::size_t>(size), Collect(&tokens));
      left -= size;
    }
    CountPiece(counter, row.last.data(), row.last.size(), Collect(&tokens));
    FinishText(counter, Collect(&tokens));
    const std::uint64_t length = row.first.size() + row.middleBytes + row.last.size();
    EXPECT_EQ(tokens, (std::vector<CountedToken>{{0, length, row.expected}}));
  }
}

class CountedTexts : public EveryKernel {};

TEST_P(CountedTexts, TokensInPiecesCountAsTheyDoOneByOne) {
  // Random tokens of the bytes that matter, some longer than a chunk, so that pieces of
  // every size cut them everywhere; separators of every kind, some runs of them long.
  std::mt19937 random(15);
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = 1 + random() % (i % 10 == 0 ? 150 : 12);
    for (std::size_t j = 0; j < length; ++j) text += "0000..17-e"[random() % 10];
    text += std::string(1 + random() % (i % 50 == 0 ? 90 : 3), " \t\n\v\f\r"[random() % 6]);
  }
  const CountedText expected = PlainlyCounted(text);
  for (const std::size_t pieceSize : std::initializer_list<std::size_t>{
           1, 3, kChunkBytes - 1, kChunkBytes, kChunkBytes + 1, 1000, 65536}) {
    SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
    EXPECT_EQ(CountedInPiecesOf(text, pieceSize, kernel()), expected);
  }
}

TEST_P(CountedTexts, EveryByteEndsATokenOrIsAFigureAsThePlainRuleSays) {
  // Every byte value at every place of a chunk, between figures, and a NUL byte that
  // ends the text: early, late, and in the last bytes after the last whole chunk.
  std::string bytes;
  for (int round = 0; round < 64; ++round) {
    for (int value = 1; value < 256; ++value) {
      bytes += static_cast<char>((value * 7 + round) % 255 + 1);
      bytes += "10"[round % 2];
    }
  }
  for (const std::size_t nul :
       {bytes.size(), std::size_t{100}, bytes.size() - 70, bytes.size() - 3}) {
    std::string text = bytes;
    if (nul < text.size()) text[nul] = '\0';
    SCOPED_TRACE("NUL at " + std::to_string(nul));
    for (const std::size_t pieceSize : {std::size_t{65536}, std::size_t{1000}, std::size_t{63}}) {
      SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
      EXPECT_EQ(CountedInPiecesOf(text, pieceSize, kernel()), PlainlyCounted(text));
    }
  }
}

// The counts alone, from a sink that never asks where a token lies.
void CollectCounts(void* context, const std::int32_t* counts, const TokenPlace* places,
                   std::size_t tokens) {
  EXPECT_EQ(places, nullptr);
  static_cast<std::vector<std::int32_t>*>(context)->insert(
      static_cast<std::vector<std::int32_t>*>(context)->end(), counts, counts + tokens);
}

TEST_P(CountedTexts, EveryNumberOfTokensAChunkCanEndIsListed) {
  // Runs of one-figure tokens, so that chunks end anything from none to 32 tokens, and
  // tokens of up to 200 figures and zeros between them, whose counts run in from the
  // chunks before; counted by a sink that asks where each token lies and by one that
  // does not, which is handed the counts alone.
  std::mt19937 random(27);
  std::string text;
  for (int run = 0; run < 600; ++run) {
    const std::size_t shortTokens = random() % 40;
    for (std::size_t i = 0; i < shortTokens; ++i) text += "10."[random() % 3] + std::string(" ");
    const std::size_t figures = random() % 200;
    for (std::size_t i = 0; i < figures; ++i) text += "7700."[random() % 5];
    text += " \n"[random() % 2];
  }
  const CountedText expected = PlainlyCounted(text);
  EXPECT_EQ(CountedInPiecesOf(text, 65536, kernel()), expected);

  std::vector<std::int32_t> counts;
  TextCounter counter = StartText(kernel());
  const TokenSink countsOnly{CollectCounts, &counts, false};
  CountPiece(counter, text.data(), text.size(), countsOnly);
  FinishText(counter, countsOnly);
  std::vector<std::int32_t> expectedCounts;
  for (const CountedToken& token : expected.tokens) expectedCounts.push_back(token.count);
  EXPECT_EQ(counts, expectedCounts);
}

INSTANTIATE_TEST_SUITE_P(Every, CountedTexts, AllKernels(), KernelName);

}  // namespace
