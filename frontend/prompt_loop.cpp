#include "prompt_loop.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>

#include "answers.h"
#include "counting/count.h"
#include "scan_kernel.h"

namespace {

constexpr std::string_view kBanner = "Epic Velmora Solver\n";
constexpr std::string_view kStopWord = "exit";

constexpr std::size_t kInputBlockSize = 64 * 1024;
constexpr std::size_t kOutputBlockSize = 64 * 1024;
constexpr std::size_t kStretches = kInputBlockSize / kStretchBytes;
static_assert(kInputBlockSize % kStretchBytes == 0);

using Mask = std::uint64_t;

// --- output

// Room for the answers to every token that can end in one stretch: one in two bytes.
constexpr std::size_t kRoomForAStretch = kStretchBytes / 2 * kRoomForAnAnswer;

struct Output {
  std::ostream* sink = nullptr;
  std::size_t used = 0;
  bool failed = false;
  char block[kOutputBlockSize];
};

void Flush(Output& output) {
  output.sink->write(output.block, static_cast<std::streamsize>(output.used));
  output.sink->flush();
  output.used = 0;
  output.failed = output.failed || !*output.sink;
}

void Write(Output& output, std::string_view text) {
  if (output.used + text.size() > kOutputBlockSize) Flush(output);
  std::memcpy(output.block + output.used, text.data(), text.size());
  output.used += text.size();
}

void Answer(Output& output, std::int32_t count) {
  if (output.used + kRoomForAnAnswer > kOutputBlockSize) Flush(output);
  char* const start = output.block + output.used;
  output.used +=
      static_cast<std::size_t>(WriteAnswer(start, static_cast<std::size_t>(count)) - start);
}

// --- input

// Input is read in large blocks and classified a stretch at a time. Past the bytes read
// the block holds spaces, which end the last token and keep every look at a stretch and
// the one after it inside the block.
struct Input {
  std::istream* stream = nullptr;
  const ScanKernel* kernel = &ChosenScanKernel();
  std::size_t size = 0;    // bytes read into the block
  bool endsAtNul = false;  // the input stops at a NUL byte just past them
  bool ended = false;
  alignas(kStretchBytes) char block[kInputBlockSize + 2 * kStretchBytes];
  ByteMasks masks[kStretches + 2];
  Mask stopWordFirsts[kStretches + 2];  // the bytes equal to the stop word's first
  Mask significant[kStretches + 2];
};

// The stretches that hold the bytes read and the byte after them.
std::size_t StretchesInUse(const Input& input) { return input.size / kStretchBytes + 1; }

void Classify(Input& input) {
  std::memset(input.block + input.size, ' ', 2 * kStretchBytes);
  if (!input.kernel->classifyBytes(input.block, StretchesInUse(input), kStopWord[0], input.masks,
                                   input.stopWordFirsts)) {
    return;
  }
  // The input stops at the first NUL byte: what follows it is never read.
  const void* const nul = std::memchr(input.block, '\0', input.size);
  if (nul == nullptr) return;
  input.size = static_cast<std::size_t>(static_cast<const char*>(nul) - input.block);
  input.endsAtNul = true;
  Classify(input);
}

// Reads and classifies the next block, returning false at the end of input or on a read
// error. Only what is already buffered is taken without a wait; everything written so
// far goes out before any read that may have to wait for the user. The stream's own
// calls are used because they turn a failed read into a state, where the buffer would
// throw.
bool ReadBlock(Input& input, Output& output) {
  if (input.ended || input.endsAtNul || output.failed) return false;
  std::streamsize got = input.stream->readsome(input.block, kInputBlockSize);
  if (got == 0) {
    Flush(output);
    if (std::istream::traits_type::eq_int_type(input.stream->peek(),
                                               std::istream::traits_type::eof())) {
      input.ended = true;
      return false;
    }
    got = input.stream->readsome(input.block, kInputBlockSize);
  }
  if (got <= 0) {
    input.ended = true;
    return false;
  }
  input.size = static_cast<std::size_t>(got);
  Classify(input);
  return true;
}

// Where the first byte that ends a token lies at or after `from`. There is always one:
// the spaces after the bytes read.
std::size_t NextEnd(const Input& input, std::size_t from) {
  std::size_t stretch = from / kStretchBytes;
  Mask ends = input.masks[stretch].ends & (~Mask{0} << (from % kStretchBytes));
  while (ends == 0) ends = input.masks[++stretch].ends;
  return stretch * kStretchBytes + static_cast<std::size_t>(std::countr_zero(ends));
}

// Where the token that runs to the end of the bytes read starts, or their end if none
// does: a token there may go on in the next block, unless the input stops at a NUL.
std::size_t RunningOnFrom(const Input& input, std::size_t from) {
  if (input.endsAtNul || input.size == from) return input.size;
  const std::size_t last = input.size - 1;
  std::size_t stretch = last / kStretchBytes;
  Mask ends = input.masks[stretch].ends & (~Mask{0} >> (63 - last % kStretchBytes));
  if (ends >> (last % kStretchBytes) != 0) return input.size;  // the last byte ends a token
  while (ends == 0 && stretch > from / kStretchBytes) ends = input.masks[--stretch].ends;
  if (ends == 0) return from;
  const std::size_t end =
      stretch * kStretchBytes + static_cast<std::size_t>(std::bit_width(ends)) - 1;
  return std::max(end + 1, from);
}

// Makes the bytes outside [from, to) read as ends of tokens, so that only the tokens
// within are counted.
void KeepOnly(Input& input, std::size_t from, std::size_t to) {
  const auto markEnds = [&input](std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end;) {
      const std::size_t stretch = at / kStretchBytes;
      const std::size_t upTo = std::min(end, (stretch + 1) * kStretchBytes);
      const Mask bits = (~Mask{0} >> (kStretchBytes - (upTo - at))) << (at % kStretchBytes);
      input.masks[stretch].ends |= bits;
      at = upTo;
    }
  };
  markEnds(0, from);
  markEnds(to, input.size);
}

// Whether the token at `start` is the stop word: its bytes, then the byte after them,
// which lies within the bytes classified whenever the stop word's bytes are read.
bool IsStopWordAt(const Input& input, std::size_t start) {
  const std::size_t end = start + kStopWord.size();
  return std::string_view(input.block + start, kStopWord.size()) == kStopWord &&
         (input.masks[end / kStretchBytes].ends >> (end % kStretchBytes) & 1) != 0;
}

// Where the stop word starts among `starts` of tokens, or 64 if it does not.
std::size_t StopWordIn(const Input& input, std::size_t stretch, Mask starts) {
  for (Mask candidates = starts & input.stopWordFirsts[stretch]; candidates != 0;
       candidates &= candidates - 1) {
    const std::size_t at = static_cast<std::size_t>(std::countr_zero(candidates));
    if (IsStopWordAt(input, stretch * kStretchBytes + at)) return at;
  }
  return kStretchBytes;
}

// Answers every token of the block that lies whole in it after `from`, all of them
// counted at once from the masks, up to the stop word. Returns whether it was read.
bool AnswerTokensIn(Input& input, Output& output, std::size_t from, std::size_t to) {
  KeepOnly(input, from, to);
  const std::size_t stretches = StretchesInUse(input);
  MarkSignificantFigures(input.masks, stretches, input.significant);

  MarksCounted significantBytes;
  Mask figuresBefore = 0;
  for (std::size_t stretch = from / kStretchBytes; stretch < stretches; ++stretch) {
    const Mask figures = ~input.masks[stretch].ends;
    const Mask starts = figures & ~(figures << 1 | figuresBefore);
    Mask tokenEnds = ~figures & (figures << 1 | figuresBefore);
    figuresBefore = figures >> 63;
    const std::size_t stopWord =
        starts & input.stopWordFirsts[stretch] ? StopWordIn(input, stretch, starts) : kStretchBytes;
    if (stopWord != kStretchBytes) tokenEnds &= (Mask{1} << stopWord) - 1;

    if (output.used + kRoomForAStretch > kOutputBlockSize) Flush(output);
    char* const start = output.block + output.used;
    output.used += static_cast<std::size_t>(
        input.kernel->writeStretchAnswers(tokenEnds, input.significant[stretch], significantBytes,
                                          start) -
        start);
    if (stopWord != kStretchBytes) return true;
  }
  return false;
}

// A token that runs past its block is counted piece by piece as the blocks arrive, in
// constant memory however long it is.
struct CarriedToken {
  bool carried = false;
  TokenTally tally;
  char head[kStopWord.size()] = {};  // enough of the token to tell the stop word
};

void Carry(CarriedToken& token, std::string_view piece) {
  for (std::size_t i = 0; i < piece.size() && token.tally.length + i < sizeof token.head; ++i) {
    token.head[token.tally.length + i] = piece[i];
  }
  TallyPiece(token.tally, piece);
}

// Answers a carried token that has ended; returns whether it was the stop word.
bool AnswerCarried(CarriedToken& token, Output& output) {
  token.carried = false;
  if (token.tally.length == kStopWord.size() &&
      std::string_view(token.head, sizeof token.head) == kStopWord) {
    return true;
  }
  Answer(output, CountSignificantFigures(token.tally));
  return false;
}

}  // namespace

int RunPromptLoop(std::istream& input, std::ostream& output) {
  // The blocks live on the heap: they are too large to put on a small stack.
  const auto reader = std::make_unique<Input>();
  const auto writer = std::make_unique<Output>();
  reader->stream = &input;
  writer->sink = &output;

  Write(*writer, kBanner);
  Write(*writer, kPrompt);
  CarriedToken carried;
  bool stopWord = false;
  while (!stopWord && ReadBlock(*reader, *writer)) {
    std::size_t from = 0;
    if (carried.carried) {
      from = NextEnd(*reader, 0);
      Carry(carried, std::string_view(reader->block, from));
      if (from == reader->size && !reader->endsAtNul) continue;
      stopWord = AnswerCarried(carried, *writer);
      if (stopWord) break;
    }
    const std::size_t runningOn = RunningOnFrom(*reader, from);
    stopWord = AnswerTokensIn(*reader, *writer, from, runningOn);
    if (!stopWord && runningOn != reader->size) {
      carried = CarriedToken{};
      carried.carried = true;
      Carry(carried, std::string_view(reader->block + runningOn, reader->size - runningOn));
    }
  }
  if (carried.carried) stopWord = AnswerCarried(carried, *writer);
  Flush(*writer);
  if (writer->failed) return kStatusOutputFailed;
  if (stopWord) return kStatusDone;
  if (reader->endsAtNul) return kStatusNulByte;
  return input.bad() ? kStatusInputFailed : kStatusDone;
}
