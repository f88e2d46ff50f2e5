#include "scan_kernel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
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

INSTANTIATE_TEST_SUITE_P(Every, ScanKernelTest, testing::ValuesIn(ScanKernels()), KernelName);

TEST(ScanKernels, ThePortableKernelIsLastAndTheChosenOneRunsHere) {
  ASSERT_FALSE(ScanKernels().empty());
  EXPECT_EQ(std::string(ScanKernels().back()->name), "portable");
  EXPECT_TRUE(ChosenScanKernel().supported());
}

}  // namespace
