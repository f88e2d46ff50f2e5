// Every scan kernel against the plain rules on the text the fuzzers start from and make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "counted_texts.h"
#include "every_kernel.h"

namespace {

class KernelTest : public EveryKernel {};

// The inputs the fuzzers start from.
std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VELMORA_FUZZ_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return seeds;
}

TEST_P(KernelTest, CountFuzzingInputsAsThePlainRules) {
  // The fuzzers' seeds, and text such as they make of it: the bytes on either side of
  // each edge between classes in random order, a NUL byte in some.
  std::vector<std::string> inputs = FuzzSeeds();
  ASSERT_FALSE(inputs.empty());
  constexpr std::string_view kEdges = "\b\t\n\v\f\r\x0e\x1f !-./019:de\x7f\x80\xff";
  std::mt19937 random(11);
  for (int i = 0; i < 400; ++i) {
    std::string text(random() % 700, ' ');
    for (char& byte : text) byte = kEdges[random() % kEdges.size()];
    if (i % 4 == 0 && !text.empty()) text[random() % text.size()] = '\0';
    inputs.push_back(text);
  }
  for (const std::string& input : inputs) {
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_EQ(CountedInPieces(input, {}, kernel()), PlainlyCounted(input));
  }
}

TEST_P(KernelTest, EndTheTextAtItsFirstNulWhereverItLies) {
  // The search for it goes many lanes at a time, then lane by lane, then byte by byte: a
  // NUL in each part of it, and one after.
  constexpr std::string_view kEdges = "\t\n !.09:\x80";
  std::mt19937 random(12);
  std::string text(4200, ' ');
  for (char& byte : text) byte = kEdges[random() % kEdges.size()];
  for (const std::size_t nul : std::vector<std::size_t>{0, 1, 15, 16, 63, 64, 255, 256, 1023, 1024,
                                                        1025, 2047, 2048, 4095, 4150, 4199}) {
    std::string cut = text;
    cut[nul] = '\0';
    cut[std::min(nul + 70, cut.size() - 1)] = '\0';
    SCOPED_TRACE(nul);
    EXPECT_EQ(CountedInPieces(cut, {}, kernel()), PlainlyCounted(cut));
  }
}

TEST_P(KernelTest, ClassifyEveryByteAsThePlainRules) {
  // Each byte but NUL between figures and after a point, at every place in a chunk.
  std::string text;
  for (int byte = 1; byte < 256; ++byte) {
    for (int shift = 0; shift < 4; ++shift) {
      text.append(static_cast<std::size_t>(shift), ' ');
      text.append("5").push_back(static_cast<char>(byte));
      text.append("10.").push_back(static_cast<char>(byte));
      text.append("0 ");
    }
  }
  EXPECT_EQ(CountedInPieces(text, {}, kernel()), PlainlyCounted(text));
}

TEST_P(KernelTest, CountZerosThatRunAcrossChunksAsThePlainRules) {
  // A number whose zeros, after its first figure or its point, start a little before a
  // chunk's end or a group of eight chunks' (512 bytes), run on for up to more than
  // a group, and end the number, or go on to a figure, a point or a token's end soon
  // after: whether they count is known only where they end. Groups of chunks follow.
  const std::vector<std::string_view> heads = {"7", "0.", "70"};
  const std::vector<std::string_view> tails = {" ", "5 ", ".5 ", "05 x", "e3 "};
  const std::vector<std::size_t> zeros = {1, 63, 64, 65, 130, 600};
  for (const std::size_t edge : {std::size_t{64}, std::size_t{512}, std::size_t{1024}}) {
    for (const std::size_t before : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
      for (const std::string_view head : heads) {
        for (const std::string_view tail : tails) {
          for (const std::size_t run : zeros) {
            std::string text = "12 3.4 ";
            text.resize(edge - before - head.size(), ' ');
            text.append(head).append(run, '0').append(tail).append("9 ");
            text.resize(edge + 1200, ' ');  // whole chunks, of a group, after them
            text += "8";
            SCOPED_TRACE(testing::PrintToString(text));
            ASSERT_EQ(CountedInPieces(text, {}, kernel()), PlainlyCounted(text));
          }
        }
      }
    }
  }
}

TEST_P(KernelTest, CountNumbersWhereverTheyLieInABatchAsThePlainRules) {
  // Numbers of every kind, a few longer than a chunk, in texts of 8 to 70 chunks
  // and a few bytes, whole and in random pieces: a batch's chunks may be marked in runs
  // side by side, each taking on from the one before where it ends, and a token may
  // cross from one run into the next in any state, or be too long for that.
  std::mt19937 random(13);
  const auto figures = [&](std::size_t most, char low) {
    std::string text(random() % (most + 1), '0');
    const auto choices = static_cast<unsigned>('9' - low + 1);
    for (char& byte : text) byte = static_cast<char>(low + static_cast<int>(random() % choices));
    return text;
  };
  const auto zeros = [&](std::size_t most) {
    // Mostly short; now and then longer than a chunk.
    return std::string(random() % 16 == 0 ? 60 + random() % 90 : random() % (most + 1), '0');
  };
  const auto number = [&] {
    switch (random() % 6) {
      case 0:
        return zeros(3) + figures(6, '1') + zeros(6);
      case 1:
        return zeros(2) + "." + zeros(6) + figures(5, '0');
      case 2:
        return figures(4, '1') + zeros(5) + "." + figures(4, '0') + zeros(4);
      case 3:
        return "-" + figures(3, '1') + "e" + figures(2, '0');
      case 4:
        return figures(100, '0');
      default:
        return std::string(".");
    }
  };
  for (int i = 0; i < 300; ++i) {
    const std::size_t size = 64 * (8 + random() % 63) + random() % 64;
    std::string text;
    while (text.size() < size) text += number() + (random() % 8 == 0 ? "\n" : " ");
    text.resize(size);
    std::vector<std::size_t> cuts;
    for (std::size_t cut = random() % 3000; cut < size; cut += 1 + random() % 3000) {
      cuts.push_back(cut);
    }
    SCOPED_TRACE(testing::PrintToString(text));
    const CountedText plainly = PlainlyCounted(text);
    ASSERT_EQ(CountedInPieces(text, {}, kernel()), plainly);
    ASSERT_EQ(CountedInPieces(text, cuts, kernel()), plainly);
  }
}

// Each count in decimal and `after` after it, as the kernel writes them, checked against
// the plain text; and nothing written more than kCountTextSpill bytes past its end.
void ExpectCountsWritten(const Kernel& kernel, const std::vector<std::int32_t>& counts,
                         std::string_view after) {
  std::string expected;
  for (const std::int32_t count : counts) expected += std::to_string(count).append(after);
  std::string written(expected.size() + kCountTextSpill + 16, '\x7f');
  const char* const end = WriteCounts(kernel, counts, MakeCountText(after), written.data());
  ASSERT_EQ(end - written.data(), static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(written.substr(0, expected.size()), expected);
  EXPECT_EQ(written.substr(expected.size() + kCountTextSpill), std::string(16, '\x7f'));
}

TEST_P(KernelTest, WriteCountsInDecimalWithWhatFollows) {
  // Sixteen or eight at a time where the kernel can: groups of one and two figures, mixed;
  // a count of 100 or more among them; eight and fewer left at the end; texts after a
  // count of every size, three bytes among them (one figure and them make four).
  std::vector<std::int32_t> upTo120(121);
  std::iota(upTo120.begin(), upTo120.end(), 0);
  std::vector<std::int32_t> upTo23(24);
  std::iota(upTo23.begin(), upTo23.end(), 0);
  const std::vector<std::vector<std::int32_t>> cases = {
      {},
      {7},
      {1, 2, 3, 4, 5, 6, 7},
      {1, 2, 3, 4, 5, 6, 7, 8},
      // Eight below 10 are written at once: the largest of them; a count of 10 or more first,
      // last or among them.
      {9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0},
      {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16},
      {0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 64, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 1, std::numeric_limits<std::int32_t>::max()},
      {10, 99, 11, 98, 12, 97, 13, 96, 5},
      {9, 10, 9, 10, 9, 10, 9, 10, 0, 64, 65, 0, 1, 2, 3, 45},
      {1, 2, 3, 100, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8},
      {99, 100, 999, 1000, 1028, 1029, 65536, std::numeric_limits<std::int32_t>::max()},
      upTo23,
      upTo120,
  };
  for (const auto& counts : cases) {
    SCOPED_TRACE(testing::PrintToString(counts));
    for (const std::string_view after : {"\n> ", "", "a", "ab", "\r\n> ", "abcde"}) {
      SCOPED_TRACE(testing::PrintToString(after));
      ExpectCountsWritten(kernel(), counts, after);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Every, KernelTest, AllKernels(), KernelName);

TEST(KernelList, ThePortableKernelIsLastAndTheChosenOneRunsHere) {
  const auto kernels = Kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(std::string(kernels.back().name), "portable");
  EXPECT_TRUE(ChosenKernel().runsHere());
}

// What each kernel is meant to use. A part lost (its constant, or the part with it) costs
// speed and nothing else: this table is what sees it.
struct MeantFeatures {
  std::string_view kernel;
  unsigned features;
  unsigned markingLanes;
};

constexpr MeantFeatures kMeantFeatures[] = {
    {"avx512",
     kOwnWhitespace | kOwnRunsBack | kOwnListing | kWritesEight | kWritesSixteen | kRunsAhead |
         kOwnLeadingOnes | kOwnTokenCopy,
     8},
    {"avx2-bmi2", kOwnWhitespace | kOwnRunsBack | kOwnListing | kWritesEight, 4},
    {"avx2", kOwnWhitespace | kWritesEight, 4},
    {"sse2-popcnt", kWritesEight, 2},
    {"sse2", kListsByRunningCount | kWritesEight, 2},
    {"neon", 0, 1},
    {"wasm-simd", 0, 1},
    {"portable", kOwnClassify | kListsByRunningCount, 1},
};

// The features' names, for a failure to say which was lost or gained.
std::string Named(unsigned features) {
  constexpr std::pair<KernelFeature, std::string_view> kNames[] = {
      {kOwnWhitespace, "own whitespace"},    {kOwnClassify, "own classify"},
      {kOwnRunsBack, "own runs back"},       {kListsByRunningCount, "lists by running count"},
      {kOwnListing, "own listing"},          {kWritesEight, "writes eight"},
      {kWritesSixteen, "writes sixteen"},    {kRunsAhead, "runs ahead"},
      {kOwnLeadingOnes, "own leading ones"}, {kOwnTokenCopy, "own token copy"}};
  std::string named;
  for (const auto& [feature, name] : kNames) {
    if ((features & feature) != 0) named.append(named.empty() ? "" : ", ").append(name);
  }
  return named;
}

TEST(KernelList, EachKernelUsesTheFeaturesItIsMeantTo) {
  for (const Kernel& kernel : Kernels()) {
    SCOPED_TRACE(kernel.name);
    const auto meant =
        std::find_if(std::begin(kMeantFeatures), std::end(kMeantFeatures),
                     [&](const MeantFeatures& row) { return row.kernel == kernel.name; });
    ASSERT_NE(meant, std::end(kMeantFeatures)) << "a kernel the table does not know";
    EXPECT_EQ(Named(KernelFeatures(kernel)), Named(meant->features));
    EXPECT_EQ(KernelMarkingLanes(kernel), meant->markingLanes);
  }
}

}  // namespace
