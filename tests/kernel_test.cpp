// Every scan kernel against the plain rules on the text the fuzzers start from and make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "counted_texts.h"
#include "every_kernel.h"

namespace {

class Kernels : public EveryKernel {};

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

TEST_P(Kernels, CountFuzzingInputsAsThePlainRules) {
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

INSTANTIATE_TEST_SUITE_P(Every, Kernels, AllKernels(), KernelName);

TEST(KernelList, ThePortableKernelIsLastAndTheChosenOneRunsHere) {
  const auto kernels = TextCounter::Kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(std::string(kernels.back().name), "portable");
  EXPECT_TRUE(kernels[TextCounter::ChosenKernel()].runsHere());
}

}  // namespace
