// Runs the whole prompt loop on arbitrary input, handed over in reads of varying size,
// with every scan kernel the processor runs, and checks that it answers exactly the
// tokens before "exit", a NUL byte or the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fake_streams.h"
#include "prompt_loop.h"
#include "velmora/engine.h"

namespace {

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
  // Mostly a few bytes a read, as from a terminal; now and then all at once, as from a
  // file, so that tokens lie whole in one block.
  const std::size_t bytesPerRead = data[0] < 224 ? 1 + data[0] % 16 : size;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Expected expected = ExpectedRun(input);
  for (const Kernel& kernel : Kernels()) {
    if (!kernel.runsHere()) continue;
    FakeStreams streams{std::string(input), bytesPerRead};
    const int status = RunPromptLoop(streams.Calls(), kernel);
    if (status != expected.status || streams.output != expected.output) std::abort();
  }
  return 0;
}
