// The plain statement of the rules, CountSignificantFigures, built to WebAssembly for the
// test of the page's counter under node.

#include <cstdint>
#include <string_view>

#include "velmora/engine.h"

extern "C" std::int32_t PlainCount(const char* token, std::uint32_t size) {
  return CountSignificantFigures(std::string_view(token, size));
}
