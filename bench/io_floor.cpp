// The least a stream filter can do with the program's input and output: reads standard
// input in 64 KiB blocks and writes as many bytes as the program's answers, in blocks of
// the same size, spread over the input as the answers are. Nothing is looked at.
//
// Usage: io_floor INPUT_BYTES ANSWER_BYTES
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <windows.h>

namespace {
std::int64_t ReadInput(char* bytes, std::int64_t size) {
  DWORD got = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, static_cast<DWORD>(size), &got, nullptr)) {
    return 0;
  }
  return got;
}
bool WriteOutput(const char* bytes, std::int64_t size) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(size), &written,
                   nullptr) &&
         written == size;
}
}  // namespace
#else
#include <unistd.h>

namespace {
std::int64_t ReadInput(char* bytes, std::int64_t size) {
  return read(STDIN_FILENO, bytes, static_cast<std::size_t>(size));
}
bool WriteOutput(const char* bytes, std::int64_t size) {
  return write(STDOUT_FILENO, bytes, static_cast<std::size_t>(size)) == size;
}
}  // namespace
#endif

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::int64_t inputBytes = std::atoll(argv[1]);
  const std::int64_t answerBytes = std::atoll(argv[2]);
  constexpr std::int64_t kBlock = 64 * 1024;
  std::vector<char> input(kBlock);
  const std::vector<char> output(kBlock, '7');
  std::int64_t read = 0;
  std::int64_t written = 0;
  for (std::int64_t got; (got = ReadInput(input.data(), kBlock)) > 0;) {
    read += got;
    const std::int64_t owed = inputBytes > 0 ? answerBytes * read / inputBytes : answerBytes;
    for (; owed - written >= kBlock; written += kBlock) {
      if (!WriteOutput(output.data(), kBlock)) return 1;
    }
  }
  for (std::int64_t size; (size = std::min(answerBytes - written, kBlock)) > 0; written += size) {
    if (!WriteOutput(output.data(), size)) return 1;
  }
  return 0;
}
