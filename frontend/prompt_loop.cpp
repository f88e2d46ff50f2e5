#include "prompt_loop.h"

#include <bit>
#include <istream>
#include <memory>
#include <string_view>

#include "program_text.h"
#include "reader.h"
#include "scan_kernel.h"
#include "writer.h"

namespace {

// Where the stop word starts among the block's tokens, or the block's end.
std::size_t FindStopWord(const InputBlock& block, bool tokenRunsIn) {
  for (std::size_t stretch = 0; stretch < StretchesOf(block.size); ++stretch) {
    for (std::uint64_t starts = block.stopWordStarts[stretch]; starts != 0; starts &= starts - 1) {
      const std::size_t at =
          stretch * kStretchBytes + static_cast<std::size_t>(std::countr_zero(starts));
      if (at >= block.size) return block.size;
      const bool startsAToken = at == 0 ? !tokenRunsIn : EndsAToken(block, at - 1);
      if (startsAToken && std::string_view(block.bytes + at, kStopWord.size()) == kStopWord &&
          EndsAToken(block, at + kStopWord.size())) {
        return at;
      }
    }
  }
  return block.size;
}

int Status(const InputBlock& last, const Writer& writer, const std::istream& input) {
  if (Failed(writer)) return kStatusOutputFailed;
  switch (last.end) {
    case InputEnd::kAtStopWord:
      return kStatusDone;
    case InputEnd::kAtNulByte:
      return kStatusNulByte;
    default:
      return input.bad() ? kStatusInputFailed : kStatusDone;
  }
}

}  // namespace

int RunPromptLoop(std::istream& input, std::ostream& output) {
  return RunPromptLoop(input, output, ChosenScanKernel());
}

int RunPromptLoop(std::istream& input, std::ostream& output, const ScanKernel& kernel) {
  // The blocks live on the heap, too large for a small stack, and untouched until used.
  const auto reader = std::make_unique_for_overwrite<Reader>();
  const auto writer = std::make_unique_for_overwrite<Writer>();
  reader->stream = &input;
  reader->kernel = &kernel;
  writer->stream = &output;

  Write(*writer, kBanner);
  Write(*writer, kPrompt);
  InputBlock& block = reader->block;
  RunningToken running;
  do {
    const bool tokenRunsIn = running.length != 0;
    ReadBlock(*reader, *writer, tokenRunsIn);
    const std::size_t stopWord = FindStopWord(block, tokenRunsIn);
    if (stopWord != block.size) {
      block.size = stopWord;
      block.end = InputEnd::kAtStopWord;
    }
    kernel.answer(block, running, *writer);
  } while (block.end == InputEnd::kNotYet && !Failed(*writer));
  Flush(*writer);
  return Status(block, *writer, input);
}
