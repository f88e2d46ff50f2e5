// The plain statement of the rules (ExplainSignificantFigures, which gives the count of
// CountSignificantFigures too), for the tests of the Python and JavaScript modules to
// compare with on tokens the program cannot be given whole: those with whitespace or NUL;
// and the C interface's numbers (velmora_count_number, velmora_round), which the modules'
// answers must be.
//
// Natively it reads tokens from its input, each as its length in decimal, a line feed and
// its bytes, and writes for each a line: its count, a space and the reason of each byte
// (digits 1 to 6). With the argument `numbers`, each record is the figures asked, a
// space, the flags, a space, the length, a line feed and the bytes, and each line says
// the number's figures, a space, and its rounding: "=" and its text, or the error (a
// negative number). Built to WebAssembly it is the functions PlainExplain and PlainRound.

#include <cstdint>
#include <string_view>

#include "velmora/engine.h"
#include "velmora/velmora.h"

extern "C" std::int32_t PlainExplain(const char* token, std::uint32_t size, std::uint8_t* reasons) {
  return ExplainSignificantFigures(std::string_view(token, size),
                                   reinterpret_cast<ByteReason*>(reasons));
}

// velmora_round, with the figures as a double (JavaScript's number, exact to 2^53).
extern "C" double PlainRound(const char* number, std::uint32_t size, double figures, unsigned flags,
                             char* rounded, std::uint32_t capacity) {
  return static_cast<double>(
      velmora_round(number, size, static_cast<std::int64_t>(figures), flags, rounded, capacity));
}

#ifndef __EMSCRIPTEN__
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const bool numbers = argc > 1 && std::string_view(argv[1]) == "numbers";
  std::string input(std::istreambuf_iterator<char>(std::cin), {});
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t lineEnd = input.find('\n', at);
    std::istringstream head(input.substr(at, lineEnd - at));
    std::int64_t figures = 0;
    unsigned flags = 0;
    std::size_t size = 0;
    if (numbers) head >> figures >> flags;
    head >> size;
    const char* bytes = input.data() + lineEnd + 1;
    if (numbers) {
      std::cout << velmora_count_number(bytes, size) << ' ';
      const std::int64_t length = velmora_round(bytes, size, figures, flags, nullptr, 0);
      if (length < 0) {
        std::cout << length << '\n';
      } else {
        std::string rounded(static_cast<std::size_t>(length), '#');
        velmora_round(bytes, size, figures, flags, rounded.data(), rounded.size());
        std::cout << '=' << rounded << '\n';
      }
    } else {
      std::vector<std::uint8_t> reasons(size);
      const std::int32_t count =
          PlainExplain(bytes, static_cast<std::uint32_t>(size), reasons.data());
      std::cout << count << ' ';
      for (const std::uint8_t reason : reasons) std::cout << static_cast<char>('0' + reason);
      std::cout << '\n';
    }
    at = lineEnd + 1 + size;
  }
  return 0;
}
#endif
