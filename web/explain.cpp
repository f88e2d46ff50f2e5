// The page's way into the engine's reasons: for a token the page writes here, why each of
// its bytes counts or not, as the plain rules read it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "velmora/engine.h"

namespace {

// What the page reads back, as 32-bit words.
struct TokenReasons {
  std::int32_t count;         // the token's count
  const ByteReason* reasons;  // one for each of its bytes
};

std::vector<char> token;
std::vector<ByteReason> reasons;
TokenReasons explained;

}  // namespace

extern "C" {

/// Room for a token of `size` bytes, for the page to write it into.
char* TokenRoom(std::uint32_t size) {
  token.resize(size);
  reasons.resize(size);
  return token.data();
}

/// Why each of the `size` bytes written at `TokenRoom` counts or not, and the count.
const TokenReasons* ExplainToken(std::uint32_t size) {
  explained = {ExplainSignificantFigures(std::string_view(token.data(), size), reasons.data()),
               reasons.data()};
  return &explained;
}

}  // extern "C"
