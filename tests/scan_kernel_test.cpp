#include "scan_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "every_kernel.h"
#include "reader.h"
#include "writer.h"

namespace {

class ScanKernelTest : public EveryKernel {};

bool IsTokenEnd(char byte) { return byte == '\0' || byte == ' ' || (byte >= '\t' && byte <= '\r'); }

TEST_P(ScanKernelTest, ClassifiesEveryByteLikeThePlainRule) {
  // Every byte value at every place of a stretch, with and without NUL bytes.
  std::string withNul;
  for (int round = 0; round < 64; ++round) {
    for (int value = 0; value < 256; ++value)
      withNul += static_cast<char>((value * 7 + round) % 256);
  }
  std::string withoutNul = withNul;
  for (char& byte : withoutNul) byte = byte == '\0' ? '0' : byte;
  std::string lateNul = withoutNul;
  lateNul[lateNul.size() - 70] = '\0';

  for (const std::string& block : {withNul, withoutNul, lateNul}) {
    const std::size_t stretches = block.size() / kStretchBytes;
    std::vector<ByteMasks> masks(stretches);
    std::vector<std::uint64_t> stopWordStarts(stretches);
    const std::size_t firstNul = std::min(block.find('\0'), block.size());
    // Classification stops after the stretch with the first NUL byte.
    EXPECT_EQ(kernel().classify(block.data(), stretches, masks.data(), stopWordStarts.data()),
              firstNul);
    for (std::size_t i = 0;
         i < std::min(block.size(), (firstNul / kStretchBytes + 1) * kStretchBytes); ++i) {
      const char byte = block[i];
      const std::size_t stretch = i / kStretchBytes;
      const auto bit = [&](std::uint64_t mask) { return (mask >> (i % kStretchBytes) & 1) != 0; };
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(byte)) + " at " +
                   std::to_string(i));
      EXPECT_EQ(bit(masks[stretch].ends), IsTokenEnd(byte));
      EXPECT_EQ(bit(masks[stretch].zeros), byte == '0');
      EXPECT_EQ(bit(masks[stretch].points), byte == '.');
      EXPECT_EQ(bit(stopWordStarts[stretch]),
                byte == 'e' && (i % kStretchBytes == 0 || IsTokenEnd(block[i - 1])));
    }
  }
}

TEST_P(ScanKernelTest, AnswersEveryTokenOfABlockAsThePlainCount) {
  // Tokens ending at every place of a stretch, a few with counts of three digits, and a
  // token running on into the next block.
  std::mt19937 random(7);
  std::string text;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    std::string token;
    const std::size_t length = 1 + random() % (i % 50 == 0 ? 400 : 9);
    for (std::size_t j = 0; j < length; ++j) token += "00.123456789-"[random() % 13];
    text += token + std::string(1 + random() % 2, i % 7 == 0 ? '\n' : ' ');
    expected += std::to_string(CountSignificantFigures(token)) + "\n> ";
  }
  ASSERT_LT(text.size(), kInputBlockBytes);
  text += "123";

  const auto reader = std::make_unique<Reader>();
  InputBlock& block = reader->block;
  text.copy(block.bytes, text.size());
  std::memset(block.bytes + text.size(), ' ', kStretchBytes);
  block.size = text.size();
  EXPECT_EQ(
      kernel().classify(block.bytes, StretchesOf(block.size), block.masks, block.stopWordStarts),
      StretchesOf(block.size) * kStretchBytes);

  std::ostringstream output;
  const auto writer = std::make_unique<Writer>();
  writer->stream = &output;
  RunningToken running;
  kernel().answer(block, running, *writer);
  Flush(*writer);
  EXPECT_EQ(output.str(), expected);
  EXPECT_EQ(running.length, 3u);
}

using Classify = std::size_t (*)(const char*, std::size_t, ByteMasks*, std::uint64_t*);

// What `classify` makes of `text`, padded with spaces to whole stretches: where it
// stopped, then the masks and stop word starts of each stretch up to there.
std::vector<std::uint64_t> Classified(Classify classify, std::string text) {
  const std::size_t stretches = StretchesOf(text.size());
  text.resize(stretches * kStretchBytes, ' ');
  std::vector<ByteMasks> masks(stretches);
  std::vector<std::uint64_t> stopWordStarts(stretches);
  const std::size_t end = classify(text.data(), stretches, masks.data(), stopWordStarts.data());
  std::vector<std::uint64_t> words{end};
  for (std::size_t stretch = 0; stretch < std::min(stretches, end / kStretchBytes + 1); ++stretch) {
    words.insert(words.end(), {masks[stretch].ends, masks[stretch].zeros, masks[stretch].points,
                               stopWordStarts[stretch]});
  }
  return words;
}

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

TEST_P(ScanKernelTest, ClassifiesFuzzingInputsAsThePortableKernel) {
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
    EXPECT_EQ(Classified(kernel().classify, input), Classified(ClassifyPortably, input));
  }
}

INSTANTIATE_TEST_SUITE_P(Every, ScanKernelTest, testing::ValuesIn(ScanKernels()), KernelName);

TEST(ScanKernels, ThePortableKernelIsLastAndTheChosenOneRunsHere) {
  ASSERT_FALSE(ScanKernels().empty());
  EXPECT_EQ(std::string(ScanKernels().back()->name), "portable");
  EXPECT_TRUE(ChosenScanKernel().supported());
}

}  // namespace
