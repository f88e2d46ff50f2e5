// Feeds a token to the counter in arbitrary pieces and checks that the count of the
// pieces is the count of the whole. The first byte of the input sets the piece sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "counting/count.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned seed = data[0];
  const std::string_view token(reinterpret_cast<const char*>(data) + 1, size - 1);

  TokenTally tally;
  std::size_t at = 0;
  for (unsigned step = seed; at < token.size(); step = step * 5 + 1) {
    // Pieces of 0 to 31 bytes, and now and then one of several words.
    const std::size_t piece = step % 7 == 0 ? 40 + step % 41 : step % 32;
    TallyPiece(tally, token.substr(at, piece));
    at += piece;
  }
  if (CountSignificantFigures(tally) != CountSignificantFigures(token)) std::abort();
  if (tally.length != token.size()) std::abort();
  return 0;
}
