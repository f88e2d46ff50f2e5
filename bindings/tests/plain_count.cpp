// The plain statement of the rules (ExplainSignificantFigures, which gives the count of
// CountSignificantFigures too), for the tests of the Python and JavaScript modules to
// compare with on tokens the program cannot be given whole: those with whitespace or NUL.
//
// Natively it reads tokens from its input, each as its length in decimal, a line feed and
// its bytes, and writes for each a line: its count, a space and the reason of each byte
// (digits 1 to 6). Built to WebAssembly it is the function PlainExplain alone.

#include <cstdint>
#include <string_view>

#include "velmora/engine.h"

extern "C" std::int32_t PlainExplain(const char* token, std::uint32_t size, std::uint8_t* reasons) {
  return ExplainSignificantFigures(std::string_view(token, size),
                                   reinterpret_cast<ByteReason*>(reasons));
}

#ifndef __EMSCRIPTEN__
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main() {
  std::ios::sync_with_stdio(false);
  std::string input(std::istreambuf_iterator<char>(std::cin), {});
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t lineEnd = input.find('\n', at);
    const std::size_t size = std::stoul(input.substr(at, lineEnd - at));
    std::vector<std::uint8_t> reasons(size);
    const std::int32_t count =
        PlainExplain(input.data() + lineEnd + 1, static_cast<std::uint32_t>(size), reasons.data());
    std::cout << count << ' ';
    for (const std::uint8_t reason : reasons) std::cout << static_cast<char>('0' + reason);
    std::cout << '\n';
    at = lineEnd + 1 + size;
  }
  return 0;
}
#endif
