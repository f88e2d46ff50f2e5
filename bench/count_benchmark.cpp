#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// Sums the counts, as a sink that asks no token where it lies.
void Sum(void* context, const std::int32_t* counts, const TokenPlace*, std::size_t tokens) {
  std::int64_t& total = *static_cast<std::int64_t*>(context);
  for (std::size_t i = 0; i < tokens; ++i) total += counts[i];
}

// A text of them all counted by the engine in blocks of 64 KiB, as the program reads its
// input, with each kernel the processor runs.
void CountText(benchmark::State& state) {
  const Kernel& kernel = Kernels()[static_cast<std::size_t>(state.range(0))];
  if (!kernel.runsHere()) {
    state.SkipWithError("not on this processor");
    return;
  }
  state.SetLabel(kernel.name);
  const std::vector<std::string> tokens = MakeTokens(kTokens);
  std::string text;
  for (const std::string& token : tokens) text += token + " ";
  constexpr std::size_t kBlock = 64 * 1024;
  for (auto _ : state) {
    TextCounter counter = StartText(kernel);
    std::int64_t total = 0;
    const TokenSink sum{Sum, &total, false};
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
      CountPiece(counter, text.data() + at, std::min(kBlock, text.size() - at), sum);
    }
    FinishText(counter, sum);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(CountText)->DenseRange(0, static_cast<int>(Kernels().size()) - 1);

// A column of tokens counted at once (CountEachToken), each its own string, as a column's
// cells are, with each kernel the processor runs: against the plain count of each, above.
void CountEach(benchmark::State& state) {
  const Kernel& kernel = Kernels()[static_cast<std::size_t>(state.range(0))];
  if (!kernel.runsHere()) {
    state.SkipWithError("not on this processor");
    return;
  }
  state.SetLabel(kernel.name);
  const std::vector<std::string> tokens = MakeTokens(kTokens);
  std::vector<const char*> starts;
  std::vector<std::size_t> lengths;
  for (const std::string& token : tokens) {
    starts.push_back(token.data());
    lengths.push_back(token.size());
  }
  std::vector<std::int32_t> counts(tokens.size());
  for (auto _ : state) {
    CountEachToken(starts.data(), lengths.data(), tokens.size(), counts.data(), kernel);
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
  state.SetBytesProcessed(state.iterations() * TotalBytes(tokens));
}
BENCHMARK(CountEach)->DenseRange(0, static_cast<int>(Kernels().size()) - 1);

// Takes the tokens and does nothing with them.
void None(void*, const std::int32_t*, const TokenPlace*, std::size_t) {}

// A token far longer than a block, taken block by block.
void CountRunningToken(benchmark::State& state) {
  constexpr std::size_t kBlockBytes = 64 * 1024;
  const std::string block =
      "0000" + std::string(kBlockBytes / 2 - 4, '7') + "." + std::string(kBlockBytes / 2 - 1, '0');
  for (auto _ : state) {
    TextCounter counter = StartText();
    for (int i = 0; i < 16; ++i)
      CountPiece(counter, block.data(), block.size(), {None, nullptr, false});
    benchmark::DoNotOptimize(counter.state);
  }
  state.SetBytesProcessed(state.iterations() * 16 * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(CountRunningToken);

}  // namespace

BENCHMARK_MAIN();
