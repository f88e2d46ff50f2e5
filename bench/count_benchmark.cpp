#include <benchmark/benchmark.h>

#include <bit>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "plain_blocks.h"
#include "velmora/engine.h"

namespace {

// Integers with and without trailing zeros, decimals, leading-zero fractions, signs and
// exponents, 1 to 20 bytes.
std::vector<std::string> MakeTokens(std::size_t count) {
  std::mt19937 random(20261215);
  const auto digits = [&](int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  const auto figure = [&] { return std::string(1, static_cast<char>('1' + random() % 9)); };
  const auto upTo = [&](int most) { return static_cast<int>(random() % (most + 1)); };
  std::vector<std::string> tokens;
  while (tokens.size() < count) {
    std::string token;
    switch (random() % 6) {
      case 0:
        token = figure() + digits(upTo(8));
        break;
      case 1:
        token = figure() + digits(upTo(4)) + std::string(1 + upTo(4), '0');
        break;
      case 2:
        token = figure() + digits(upTo(4)) + "." + digits(1 + upTo(6));
        break;
      case 3:
        token = "0." + std::string(upTo(4), '0') + figure() + digits(upTo(5));
        break;
      case 4:
        token = (random() % 2 ? "-" : "+") + figure() + "." + digits(upTo(7));
        break;
      default:
        token = figure() + "." + digits(upTo(5)) + "e-" + figure();
        break;
    }
    tokens.push_back(token.substr(0, 20));
  }
  return tokens;
}

// Too many tokens for the branch predictor to learn their order, as in a real file.
constexpr std::size_t kTokens = 1 << 18;

std::int64_t TotalBytes(const std::vector<std::string>& tokens) {
  std::int64_t bytes = 0;
  for (const std::string& token : tokens) bytes += static_cast<std::int64_t>(token.size());
  return bytes;
}

// The plain count of each token; the classification of bytes is not timed here.
void CountPlain(benchmark::State& state) {
  const std::vector<std::string> tokens = MakeTokens(kTokens);
  for (auto _ : state) {
    for (const std::string& token : tokens)
      benchmark::DoNotOptimize(CountSignificantFigures(token));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(tokens));
}
BENCHMARK(CountPlain);

// The marks of a block of them all, and their counts from the marks.
void MarkAndCountBlock(benchmark::State& state) {
  const std::vector<std::string> tokens = MakeTokens(kTokens);
  std::string block;
  for (const std::string& token : tokens) block += token + " ";
  std::vector<ByteMasks> masks = PlainMasksOf(block);
  std::vector<std::uint64_t> significant(masks.size());
  std::int64_t total = 0;
  for (auto _ : state) {
    RunningToken running;
    StretchCount count = MarkBlock(running, masks.data(), block.size(), true, significant.data());
    for (std::size_t stretch = 0; stretch < masks.size(); ++stretch) {
      CountStretch(
          masks[stretch], significant[stretch], count,
          [](std::uint64_t bits) { return static_cast<std::size_t>(std::popcount(bits)); },
          [&total](unsigned, std::int32_t tokenCount) { total += tokenCount; });
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(tokens));
}
BENCHMARK(MarkAndCountBlock);

// A token far longer than a block, taken block by block.
void CountRunningToken(benchmark::State& state) {
  constexpr std::size_t kBlockBytes = 64 * 1024;
  const std::string block =
      "0000" + std::string(kBlockBytes / 2 - 4, '7') + "." + std::string(kBlockBytes / 2 - 1, '0');
  const std::vector<ByteMasks> blockMasks = PlainMasksOf(block);
  std::vector<ByteMasks> masks;
  std::vector<std::uint64_t> significant(blockMasks.size());
  for (auto _ : state) {
    RunningToken running;
    for (int i = 0; i < 16; ++i) {
      masks = blockMasks;
      MarkBlock(running, masks.data(), block.size(), false, significant.data());
    }
    benchmark::DoNotOptimize(running);
  }
  state.SetBytesProcessed(state.iterations() * 16 * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(CountRunningToken);

}  // namespace

BENCHMARK_MAIN();
