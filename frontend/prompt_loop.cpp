#include "prompt_loop.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>

#include "byte_masks.h"
#include "counting/count.h"

namespace {

constexpr std::string_view kBanner = "Epic Velmora Solver\n";
constexpr std::string_view kPrompt = "> ";
constexpr std::string_view kStopWord = "exit";

constexpr std::size_t kInputBlockSize = 64 * 1024;
constexpr std::size_t kOutputBlockSize = 64 * 1024;
static_assert(kInputBlockSize % kStretchBytes == 0);

using Mask = std::uint64_t;

// --- output

// A count of up to ten digits, its line break and the next prompt.
constexpr std::size_t kLongestAnswer = 10 + 1 + kPrompt.size();

// The answer to a token of fewer than 64 bytes, padded so that it is copied in one move.
struct ShortAnswer {
  char text[8];
  std::size_t size;
};

constexpr std::array<ShortAnswer, kStretchBytes> MakeShortAnswers() {
  std::array<ShortAnswer, kStretchBytes> answers{};
  for (std::size_t count = 0; count < answers.size(); ++count) {
    ShortAnswer& answer = answers[count];
    if (count >= 10) answer.text[answer.size++] = static_cast<char>('0' + count / 10);
    answer.text[answer.size++] = static_cast<char>('0' + count % 10);
    answer.text[answer.size++] = '\n';
    for (const char byte : kPrompt) answer.text[answer.size++] = byte;
  }
  return answers;
}

constexpr std::array<ShortAnswer, kStretchBytes> kShortAnswers = MakeShortAnswers();

// Room for the answers to every token that can start in one stretch: at most one in
// two bytes, and the padding of the last copy.
constexpr std::size_t kRoomForAStretch =
    kStretchBytes / 2 * kShortAnswers.back().size + sizeof ShortAnswer::text;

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

void WriteAnswer(Output& output, std::int32_t count) {
  if (output.used + kLongestAnswer > kOutputBlockSize) Flush(output);
  char* const end = output.block + output.used;
  char* next = std::to_chars(end, end + 10, count).ptr;
  *next++ = '\n';
  std::memcpy(next, kPrompt.data(), kPrompt.size());
  output.used += static_cast<std::size_t>(next + kPrompt.size() - end);
}

// Needs room made beforehand (kRoomForAStretch).
void WriteShortAnswer(Output& output, std::int32_t count) {
  const ShortAnswer& answer = kShortAnswers[static_cast<std::size_t>(count)];
  std::memcpy(output.block + output.used, answer.text, sizeof answer.text);
  output.used += answer.size;
}

// --- input

// Input is read in large blocks and classified a stretch at a time. Past the bytes read
// the block holds spaces, which end the last token and let every scan of a stretch and
// the one after it stay inside the block.
struct Input {
  std::istream* stream = nullptr;
  std::size_t size = 0;    // bytes read into the block
  bool endsAtNul = false;  // the input stops at a NUL byte just past them
  bool ended = false;
  alignas(kStretchBytes) char block[kInputBlockSize + 2 * kStretchBytes];
  ByteMasks masks[kInputBlockSize / kStretchBytes + 2];
};

void Classify(Input& input) {
  std::memset(input.block + input.size, ' ', 2 * kStretchBytes);
  const std::size_t stretches = (input.size + kStretchBytes - 1) / kStretchBytes + 1;
  if (!ClassifyBytes(input.block, stretches, input.masks)) return;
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

// Where in the block the token that starts at `start` ends: at the first byte that ends
// a token, which the spaces after the bytes read guarantee.
std::size_t TokenEnd(const Input& input, std::size_t start) {
  std::size_t stretch = start / kStretchBytes;
  Mask ends = input.masks[stretch].ends & (~Mask{0} << (start % kStretchBytes));
  while (ends == 0) ends = input.masks[++stretch].ends;
  return stretch * kStretchBytes + static_cast<std::size_t>(std::countr_zero(ends));
}

bool EndsInBlock(const Input& input, std::size_t end) {
  return end < input.size || input.endsAtNul;
}

bool IsStopWord(const char* bytes) {
  std::uint32_t start;
  std::uint32_t stopWord;
  static_assert(kStopWord.size() == sizeof stopWord);
  std::memcpy(&start, bytes, sizeof start);
  std::memcpy(&stopWord, kStopWord.data(), sizeof stopWord);
  return start == stopWord;
}

// --- the loop

enum class Stop { kBlockEnd, kLongToken, kStopWordRead, kInputEnd };

struct Scan {
  Stop stop;
  std::size_t position;  // of the long token, or where the block goes on after a token
};

// Answers the tokens of the block that start at or after `from`, up to the end of the
// block, the stop word, or a token too long for the masks (64 bytes or more, or running
// on to the end of the block), whose start it returns.
Scan AnswerShortTokens(const Input& input, Output& output, std::size_t from) {
  const std::size_t stretches = (input.size + kStretchBytes - 1) / kStretchBytes;
  for (std::size_t stretch = from / kStretchBytes; stretch < stretches; ++stretch) {
    if (output.used + kRoomForAStretch > kOutputBlockSize) Flush(output);
    const Mask ends = input.masks[stretch].ends;
    const Mask endBefore = stretch == 0 ? 1 : input.masks[stretch - 1].ends >> 63;
    Mask starts = ~ends & (ends << 1 | endBefore);
    if (stretch == from / kStretchBytes) starts &= ~Mask{0} << (from % kStretchBytes);

    for (; starts != 0; starts &= starts - 1) {
      const unsigned shift = static_cast<unsigned>(std::countr_zero(starts));
      const std::size_t start = stretch * kStretchBytes + shift;
      // The 64 bytes from the token's start, as masks: this stretch's and the next's.
      const ByteMasks& here = input.masks[stretch];
      const ByteMasks& next = input.masks[stretch + 1];
      const auto window = [shift](Mask low, Mask high) {
        return low >> shift | high << 1 << (63 - shift);
      };
      const Mask tokenEnds = window(here.ends, next.ends);
      const unsigned length = static_cast<unsigned>(std::countr_zero(tokenEnds));
      if (tokenEnds == 0 || !EndsInBlock(input, start + length)) {
        return {Stop::kLongToken, start};
      }
      if (length == kStopWord.size() && IsStopWord(input.block + start)) {
        return {Stop::kStopWordRead, start};
      }
      WriteShortAnswer(
          output, CountSignificantFigures(TokenMasks{window(here.zeros, next.zeros),
                                                     window(here.points, next.points), length}));
    }
  }
  return {Stop::kBlockEnd, input.size};
}

// Answers the token that starts at `start` and is too long for the masks. One that runs
// on past the block is counted piece by piece as further blocks arrive, in constant
// memory however long it is.
Scan AnswerLongToken(Input& input, Output& output, std::size_t start) {
  std::size_t end = TokenEnd(input, start);
  if (EndsInBlock(input, end)) {
    WriteAnswer(output,
                CountSignificantFigures(std::string_view(input.block + start, end - start)));
    return {Stop::kBlockEnd, end};  // the caller goes on from `end`
  }
  TokenTally tally;
  char head[kStopWord.size()] = {};  // enough of the token to tell the stop word
  bool inputGoesOn = true;
  for (;;) {
    const std::string_view piece(input.block + start, end - start);
    for (std::size_t i = 0; i < piece.size() && tally.length + i < sizeof head; ++i) {
      head[tally.length + i] = piece[i];
    }
    TallyPiece(tally, piece);
    if (EndsInBlock(input, end)) break;
    inputGoesOn = ReadBlock(input, output);
    if (!inputGoesOn) break;
    start = 0;
    end = TokenEnd(input, 0);
  }
  if (tally.length == kStopWord.size() && IsStopWord(head)) return {Stop::kStopWordRead, end};
  WriteAnswer(output, CountSignificantFigures(tally));
  return {inputGoesOn ? Stop::kBlockEnd : Stop::kInputEnd, end};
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
  bool stopWord = false;
  for (bool more = ReadBlock(*reader, *writer); more;) {
    Scan scan{Stop::kBlockEnd, 0};
    do {
      scan = AnswerShortTokens(*reader, *writer, scan.position);
      if (scan.stop == Stop::kLongToken) scan = AnswerLongToken(*reader, *writer, scan.position);
    } while (scan.stop == Stop::kBlockEnd && scan.position < reader->size);
    stopWord = scan.stop == Stop::kStopWordRead;
    more = scan.stop == Stop::kBlockEnd && ReadBlock(*reader, *writer);
  }
  Flush(*writer);
  if (writer->failed) return kStatusOutputFailed;
  if (stopWord) return kStatusDone;
  if (reader->endsAtNul) return kStatusNulByte;
  return input.bad() ? kStatusInputFailed : kStatusDone;
}
