// Checks the counter on arbitrary bytes against a plain reading of its rules and against
// changes to a token that must not change its count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "counted_texts.h"
#include "velmora/engine.h"

namespace {

// The rules, written as plainly as possible.
std::size_t CountByTheRules(std::string_view token) {
  const std::size_t lead = std::min(token.find_first_not_of('0'), token.size());
  const std::size_t point = token.find('.');
  if (point == std::string_view::npos) {
    std::size_t trail = 0;
    while (trail < token.size() - lead && token[token.size() - 1 - trail] == '0') ++trail;
    return token.size() - lead - trail;
  }
  if (token.substr(0, point).find_first_not_of('0') != std::string_view::npos) {
    return token.size() - 1 - lead;
  }
  std::size_t zeros = 0;
  while (point + 1 + zeros < token.size() && token[point + 1 + zeros] == '0') ++zeros;
  return token.size() - point - 1 - zeros;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  const std::int32_t count = CountSignificantFigures(token);
  Require(count >= 0 && static_cast<std::size_t>(count) <= size);
  Require(static_cast<std::size_t>(count) == CountByTheRules(token));

  // The engine counts it as many, after another token, with every kernel the processor
  // runs.
  if (token.find_first_of(std::string_view(" \t\n\v\f\r\0", 7)) == std::string_view::npos) {
    const std::string text = "0.0 " + std::string(token) + " ";
    CountedText expected{{{0, 3, 0}}, text.size()};
    if (size > 0) expected.tokens.push_back({4, 4 + size, count});
    for (const Kernel& kernel : Kernels()) {
      if (kernel.runsHere()) {
        Require(CountedInPieces(text, {}, kernel) == expected);
      }
    }
  }

  // A zero put in front is a leading zero.
  Require(CountSignificantFigures("0" + std::string(token)) == count);
  // In a whole number, zeros appended are trailing zeros.
  if (token.find('.') == std::string_view::npos) {
    Require(CountSignificantFigures(std::string(token) + "000") == count);
  }
  return 0;
}
