#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "counting/count.h"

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

// The tokens as the reader meets them: one after another in a block, each followed by a
// space, with padding after the last.
struct Block {
  std::string bytes;
  std::vector<std::string_view> tokens;
};

Block MakeBlock(std::size_t count) {
  Block block;
  std::vector<std::size_t> lengths;
  for (const std::string& token : MakeTokens(count)) {
    block.bytes += token + " ";
    lengths.push_back(token.size());
  }
  block.bytes.append(kTokenPadding, ' ');
  std::size_t start = 0;
  for (const std::size_t length : lengths) {
    block.tokens.emplace_back(block.bytes.data() + start, length);
    start += length + 1;
  }
  return block;
}

template <std::int32_t (*count)(std::string_view)>
void CountMixedTokens(benchmark::State& state) {
  // Too many tokens for the branch predictor to learn their order, as in a real file.
  const Block block = MakeBlock(1 << 18);
  for (auto _ : state) {
    for (const std::string_view token : block.tokens) benchmark::DoNotOptimize(count(token));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block.tokens.size()));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(block.bytes.size() - kTokenPadding));
}
BENCHMARK(CountMixedTokens<CountSignificantFigures>);
BENCHMARK(CountMixedTokens<CountSignificantFiguresPadded>);

}  // namespace

BENCHMARK_MAIN();
