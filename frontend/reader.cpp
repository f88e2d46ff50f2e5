#include "reader.h"

#include <cstring>
#include <istream>

#include "program_text.h"
#include "scan_kernel.h"
#include "writer.h"

namespace {

// Reads what the stream holds, or, when it holds nothing, writes out everything written
// so far and waits for input. Returns 0 at the end of input, after a failed read, or
// when the output can no longer be written. The stream's own calls are used because
// they turn a failed read into a state, where its buffer would throw.
std::size_t ReadSome(std::istream& stream, char* into, std::size_t room, Writer& writer) {
  const auto size = static_cast<std::streamsize>(room);
  std::streamsize got = stream.readsome(into, size);
  if (got == 0) {
    Flush(writer);
    if (Failed(writer) ||
        std::istream::traits_type::eq_int_type(stream.peek(), std::istream::traits_type::eof())) {
      return 0;
    }
    got = stream.readsome(into, size);
  }
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Holds back a token that reaches the end of the block, started in it and is no longer
// than the stop word: the next block starts with it.
void HoldBackShortToken(Reader& reader, bool tokenRunsIn) {
  InputBlock& block = reader.block;
  std::size_t start = block.size;
  while (start > 0 && !EndsAToken(block, start - 1)) {
    if (block.size - --start > kStopWord.size()) return;
  }
  if (start == 0 && tokenRunsIn) return;
  reader.kept = block.size - start;
  block.size = start;
}

}  // namespace

void ReadBlock(Reader& reader, Writer& writer, bool tokenRunsIn) {
  InputBlock& block = reader.block;
  std::memmove(block.bytes, block.bytes + block.size, reader.kept);
  const std::size_t kept = reader.kept;
  const std::size_t got =
      ReadSome(*reader.stream, block.bytes + kept, kInputBlockBytes - kept, writer);
  block.size = kept + got;
  block.end = got == 0 ? InputEnd::kEnded : InputEnd::kNotYet;
  reader.kept = 0;

  std::memset(block.bytes + block.size, ' ', kStretchBytes);
  const std::size_t nul = reader.kernel->classify(block.bytes, StretchesOf(block.size), block.masks,
                                                  block.stopWordStarts);
  if (nul < block.size) {
    block.size = nul;
    block.end = InputEnd::kAtNulByte;
  }
  if (block.end == InputEnd::kNotYet) HoldBackShortToken(reader, tokenRunsIn);
}
