// Feeds a token to the engine in pieces cut at arbitrary places, with every kernel the
// processor runs, and checks that its count is the count of the whole. The first byte of
// the input sets the cuts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "counted_texts.h"
#include "velmora/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned seed = data[0];
  std::string_view token(reinterpret_cast<const char*>(data) + 1, size - 1);
  token = token.substr(0, token.find(' '));
  if (token.empty()) return 0;

  std::vector<std::size_t> cuts;
  std::size_t at = 0;
  for (unsigned step = seed; at < token.size(); step = step * 5 + 1) {
    // Blocks of 0 to 31 bytes, and now and then one of a few chunks.
    at = std::min(token.size(), at + (step % 7 == 0 ? 40 + step % 141 : step % 32));
    cuts.push_back(at);
  }
  const CountedText expected = PlainlyCounted(token);
  for (const Kernel& kernel : Kernels()) {
    if (kernel.runsHere() && CountedInPieces(token, cuts, kernel) != expected) {
      std::abort();
    }
  }
  return 0;
}
