// Times the C library on a corpus held in memory, as another program calls it through the
// shared library: velmora_count_text on the whole text, the stream fed 64 KiB pieces, and
// the loop a program would otherwise write, velmora_count on each token (naive_count.c),
// against the engine's own block loop. Runs are interleaved, so that load on the machine
// hits each alike; medians in GB/s, and ratios.
//
// Usage: library_benchmark CORPUS [RUNS]   (bench/throughput.py --write-corpus writes one)

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "naive_count.h"
#include "velmora/engine.h"
#include "velmora/velmora.h"

namespace {

// --- the engine's own block loop --------------------------------------------------------
// Writes each token's count after the last.
void Into(void* context, const std::int32_t* counts, const TokenPlace*, std::size_t tokens) {
  std::int32_t*& next = *static_cast<std::int32_t**>(context);
  next = std::copy(counts, counts + tokens, next);
}

// The engine's block loop on the same text, with no copy of it: the reference that
// velmora_count_text (within 1.1x) and the stream (within 1.2x) are held to. Writes the
// count of each token to `counts` (room for every one) and returns how many there are.
std::size_t CountWithTheEngine(std::string_view text, std::int32_t* counts) {
  TextCounter counter = StartText();
  std::int32_t* next = counts;
  const TokenSink into{Into, &next, false};
  CountPiece(counter, text.data(), text.size(), into);
  FinishText(counter, into);
  return static_cast<std::size_t>(next - counts);
}
// -----------------------------------------------------------------------------------------

struct StreamTotal {
  std::size_t tokens = 0;
  std::uint64_t counts = 0;
};

void AddUp(void* context, const std::int32_t* counts, const velmora_place*, std::size_t tokens) {
  StreamTotal& total = *static_cast<StreamTotal*>(context);
  total.tokens += tokens;
  for (std::size_t i = 0; i < tokens; ++i) total.counts += static_cast<std::uint64_t>(counts[i]);
}

StreamTotal CountInPieces(std::string_view text) {
  constexpr std::size_t kPiece = 1 << 16;
  StreamTotal total;
  velmora_stream* stream = velmora_stream_create(AddUp, &total, 0);
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    velmora_stream_feed(stream, text.data() + at, std::min(kPiece, text.size() - at));
  }
  velmora_stream_finish(stream);
  velmora_stream_free(stream);
  return total;
}

std::uint64_t Sum(const std::vector<std::int32_t>& counts, std::size_t tokens) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < tokens; ++i) sum += static_cast<std::uint64_t>(counts[i]);
  return sum;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The ways timed, each over the whole text, writing counts where it gives them.
struct Way {
  const char* name;
  void (*count)(std::string_view text, std::int32_t* counts);
};

const Way kCountText = {"count_text", [](std::string_view text, std::int32_t* counts) {
                          velmora_count_text(text.data(), text.size(), counts, SIZE_MAX);
                        }};
const Way kStream = {"stream", [](std::string_view text, std::int32_t*) { CountInPieces(text); }};
const Way kNaiveLoop = {"naive loop", [](std::string_view text, std::int32_t* counts) {
                          NaiveCountText(text.data(), text.size(), counts);
                        }};
const Way kEngineLoop = {"engine loop", [](std::string_view text, std::int32_t* counts) {
                           CountWithTheEngine(text, counts);
                         }};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: library_benchmark CORPUS [RUNS]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
  std::string text(file ? static_cast<std::size_t>(file.tellg()) : 0, '\0');
  file.seekg(0);
  if (!file.read(text.data(), static_cast<std::streamsize>(text.size())) || text.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const int runs = argc > 2 ? std::stoi(argv[2]) : 7;

  // Every way counts the same tokens alike; each writes into memory made ready first.
  const std::size_t tokens = velmora_count_text(text.data(), text.size(), nullptr, 0);
  std::vector<std::int32_t> counts(tokens), naiveCounts(tokens), engineCounts(tokens);
  velmora_count_text(text.data(), text.size(), counts.data(), counts.size());
  const std::uint64_t sum = Sum(counts, tokens);
  const StreamTotal streamed = CountInPieces(text);
  const std::size_t naive = NaiveCountText(text.data(), text.size(), naiveCounts.data());
  const bool withEngine = CountWithTheEngine(text, engineCounts.data()) != 0;
  if (streamed.tokens != tokens || streamed.counts != sum || naive != tokens ||
      naiveCounts != counts || (withEngine && engineCounts != counts)) {
    std::fprintf(stderr, "the ways of counting disagree\n");
    return 1;
  }
  std::printf("corpus: %.1f MB, %zu tokens\n", static_cast<double>(text.size()) / 1e6, tokens);

  std::vector<Way> ways = {kCountText, kStream, kNaiveLoop};
  if (withEngine) ways.push_back(kEngineLoop);
  std::vector<std::vector<double>> seconds(ways.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t way = 0; way < ways.size(); ++way) {
      const auto start = std::chrono::steady_clock::now();
      ways[way].count(text, counts.data());
      seconds[way].push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }

  std::vector<double> medians;
  for (std::size_t way = 0; way < ways.size(); ++way) {
    medians.push_back(Median(seconds[way]));
    std::printf("%-12s median %8.2f ms  %6.2f GB/s  %6.1f M tokens/s\n", ways[way].name,
                medians.back() * 1e3, static_cast<double>(text.size()) / medians.back() / 1e9,
                static_cast<double>(tokens) / medians.back() / 1e6);
  }
  std::printf("naive loop/count_text %.2f", medians[2] / medians[0]);
  if (withEngine) {
    std::printf("   count_text/engine loop %.2f   stream/engine loop %.2f", medians[0] / medians[3],
                medians[1] / medians[3]);
  }
  std::printf("\n");
  return 0;
}
