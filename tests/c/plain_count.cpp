// The plain statement of the rules, CountSignificantFigures and ExplainSignificantFigures,
// in a library of its own with C names, for the tests of the C library: what the library
// answers is checked against it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velmora/engine.h"

extern "C" {

std::int32_t PlainCount(const char* token, std::size_t length) {
  return CountSignificantFigures(std::string_view(token, length));
}

std::int32_t PlainExplain(const char* token, std::size_t length, std::uint8_t* reasons) {
  return ExplainSignificantFigures(std::string_view(token, length),
                                   reinterpret_cast<ByteReason*>(reasons));
}

}  // extern "C"
