#include "scan_kernel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr char kMarked = 'e';

// Every kernel this build has is checked on this processor, not only the one chosen.
TEST(ScanKernels, ClassifyEveryByteLikeThePlainRule) {
  // Every byte value at every place of a stretch, and a block without a NUL.
  std::string withNul;
  for (int round = 0; round < 64; ++round) {
    for (int value = 0; value < 256; ++value)
      withNul += static_cast<char>((value * 7 + round) % 256);
  }
  std::string withoutNul = withNul;
  for (char& byte : withoutNul) byte = byte == '\0' ? '0' : byte;

  for (const ScanKernel& kernel : ScanKernels()) {
    if (!kernel.supported()) {
      std::cout << "not on this processor: " << kernel.name << "\n";
      continue;
    }
    SCOPED_TRACE(kernel.name);
    for (const std::string& block : {withNul, withoutNul}) {
      const std::size_t stretches = block.size() / kStretchBytes;
      std::vector<ByteMasks> masks(stretches);
      std::vector<std::uint64_t> marked(stretches);
      EXPECT_EQ(kernel.classifyBytes(block.data(), stretches, kMarked, masks.data(), marked.data()),
                block.find('\0') != std::string::npos);
      for (std::size_t i = 0; i < block.size(); ++i) {
        const char byte = block[i];
        const std::size_t stretch = i / kStretchBytes;
        const auto bit = [&](std::uint64_t mask) { return (mask >> (i % kStretchBytes) & 1) != 0; };
        SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(byte)));
        EXPECT_EQ(bit(masks[stretch].ends),
                  byte == '\0' || byte == ' ' || (byte >= '\t' && byte <= '\r'));
        EXPECT_EQ(bit(masks[stretch].zeros), byte == '0');
        EXPECT_EQ(bit(masks[stretch].points), byte == '.');
        EXPECT_EQ(bit(marked[stretch]), byte == kMarked);
      }
    }
  }
}

TEST(ScanKernels, AnswerEveryTokenEndByTheMarksSinceTheLast) {
  std::mt19937_64 random(7);
  for (const ScanKernel& kernel : ScanKernels()) {
    if (!kernel.supported()) continue;
    SCOPED_TRACE(kernel.name);
    for (int round = 0; round < 2000; ++round) {
      // Ends at most one in two bytes, as tokens leave them; now and then a token that
      // began long before, whose count passes 100.
      const std::uint64_t ends = random() & random() & 0x5555555555555555 << (round % 2);
      const std::uint64_t marks = round % 3 == 0 ? ~std::uint64_t{0} : random();
      const MarksCounted start = round % 5 == 0 ? MarksCounted{1000, 7} : MarksCounted{40, 40};

      std::string expected;
      std::size_t counted = start.counted;
      for (int bit = 0; bit < 64; ++bit) {
        if ((ends >> bit & 1) == 0) continue;
        const std::size_t upToEnd =
            start.before +
            static_cast<std::size_t>(std::popcount(marks & ((std::uint64_t{1} << bit) - 1)));
        expected += std::to_string(upToEnd - counted) + "\n> ";
        counted = upToEnd;
      }

      char answers[32 * kRoomForAnAnswer];
      MarksCounted done = start;
      const char* const end = kernel.writeStretchAnswers(ends, marks, done, answers);
      EXPECT_EQ(std::string(static_cast<const char*>(answers), end), expected);
      EXPECT_EQ(done.before, start.before + static_cast<std::size_t>(std::popcount(marks)));
      EXPECT_EQ(done.counted, counted);
    }
  }
}

}  // namespace
