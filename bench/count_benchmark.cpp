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

// Too many tokens for the branch predictor to learn their order, as in a real file.
constexpr std::size_t kTokens = 1 << 18;

std::int64_t TotalBytes(const std::vector<std::string>& tokens) {
  std::int64_t bytes = 0;
  for (const std::string& token : tokens) bytes += static_cast<std::int64_t>(token.size());
  return bytes;
}

TokenMasks MasksOf(std::string_view token) {
  TokenMasks masks{0, 0, static_cast<unsigned>(token.size())};
  for (std::size_t i = 0; i < token.size(); ++i) {
    masks.zeros |= std::uint64_t{token[i] == '0'} << i;
    masks.points |= std::uint64_t{token[i] == '.'} << i;
  }
  return masks;
}

// The plain count, the count on masks that the loop makes of a block (their making is
// not timed here), and the count of a token taken as one piece.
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

void CountMasks(benchmark::State& state) {
  const std::vector<std::string> tokens = MakeTokens(kTokens);
  std::vector<TokenMasks> masks;
  for (const std::string& token : tokens) masks.push_back(MasksOf(token));
  for (auto _ : state) {
    for (const TokenMasks& token : masks) benchmark::DoNotOptimize(CountSignificantFigures(token));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(tokens));
}
BENCHMARK(CountMasks);

void CountTally(benchmark::State& state) {
  const std::vector<std::string> tokens = MakeTokens(kTokens);
  for (auto _ : state) {
    for (const std::string& token : tokens) {
      TokenTally tally;
      TallyPiece(tally, token);
      benchmark::DoNotOptimize(CountSignificantFigures(tally));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(tokens));
}
BENCHMARK(CountTally);

}  // namespace

BENCHMARK_MAIN();
