// Runs the whole prompt loop on arbitrary input, handed over in chunks of varying size,
// and checks that it answers exactly the tokens before "exit", a NUL byte or the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "counting/count.h"
#include "prompt_loop.h"

namespace {

// Hands out its bytes a few at a time, like a pipe.
class ChunkedSource : public std::streambuf {
 public:
  ChunkedSource(std::string_view text, std::size_t chunk) : text_(text), chunk_(chunk) {}

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    if (offset_ == text_.size()) return traits_type::eof();
    const std::size_t count = std::min(chunk_, text_.size() - offset_);
    char* const start = const_cast<char*>(text_.data()) + offset_;
    setg(start, start, start + count);
    offset_ += count;
    return traits_type::to_int_type(*start);
  }

 private:
  std::string_view text_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

struct Expected {
  std::string output;
  int status;
};

Expected ExpectedRun(std::string_view input) {
  Expected expected{"Epic Velmora Solver\n> ", kStatusDone};
  std::size_t i = 0;
  const auto isSpace = [](char byte) {
    return byte != '\0' && std::string_view(" \t\n\v\f\r").find(byte) != std::string_view::npos;
  };
  for (;;) {
    while (i < input.size() && isSpace(input[i])) ++i;
    if (i == input.size()) return expected;
    if (input[i] == '\0') {
      expected.status = kStatusNulByte;
      return expected;
    }
    const std::size_t start = i;
    while (i < input.size() && input[i] != '\0' && !isSpace(input[i])) ++i;
    const std::string_view token = input.substr(start, i - start);
    if (token == "exit") return expected;
    expected.output += std::to_string(CountSignificantFigures(token)) + "\n> ";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 16;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  ChunkedSource source(input, chunk);
  std::istream stream(&source);
  std::ostringstream output;
  const int status = RunPromptLoop(stream, output);

  const Expected expected = ExpectedRun(input);
  if (status != expected.status || output.str() != expected.output) std::abort();
  return 0;
}
