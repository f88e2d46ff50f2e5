#include "prompt_loop.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "program_text.h"
#include "reader.h"
#include "velmora/engine.h"
#include "writer.h"

namespace {

// Whether the token from `start` to `end` is the stop word.
[[gnu::noinline]] bool IsStopWord(const Reader& reader, std::uint64_t start, std::uint64_t end) {
  if (end - start != kStopWord.size()) return false;
  char word[kStopWord.size()];
  CopyInput(reader, start, kStopWord.size(), word);
  return std::string_view(word, sizeof word) == kStopWord;
}

// The stop word's least likely letter in a number.
constexpr char kStopLetter = kStopWord[1];

// Answers each token, until the stop word where `kMayStop`.
template <bool kMayStop>
struct Answers {
  // Where a token lies matters only for the stop word.
  static constexpr bool kAsksPlaces = kMayStop;
  // Where no token can be the stop word, its letter is watched for.
  static constexpr char kWatchedByte = kMayStop ? '\0' : kStopLetter;
  char* next;
  const Reader* reader;
  std::size_t kernel;
  bool stopped = false;

  // Where no token can be the stop word, a batch's answers are written at once.
  bool operator()(std::span<const std::int32_t> counts) requires(!kMayStop) {
    next = WriteCounts<kAnswerEnd>(kernel, counts, next);
    return true;
  }

  // Where one may be, the stop word counts four, as many figures as it has letters: those
  // tokens are looked at. Inlined into the engine's loop over the tokens, where the
  // compiler would not.
  [[gnu::always_inline]] bool operator()(const Token& token) requires kMayStop {
    if (token.count == static_cast<std::int32_t>(kStopWord.size()) &&
        IsStopWord(*reader, token.Start(), token.end)) {
      stopped = true;
      return false;
    }
    next = WriteCount<kAnswerEnd>(token.count, next);
    return true;
  }
};

// Whether the bytes before the piece of the block at `at` that a token of the piece may
// begin with hold the stop word's letter.
bool LetterJustBefore(const Reader& reader, std::size_t at) {
  // Each piece but the first is preceded by a whole one of the block's.
  const char* const before = at == 0 ? reader.before : reader.block + at - kBytesKept;
  return FindByte(before, kBytesKept, kStopLetter) != kBytesKept;
}

// Counts the block and writes its answers, in pieces whose answers have room in the output
// block; true when it ends at the stop word. `taken`: the bytes counted, all of them but
// at a NUL byte. A piece is an eighth of the output block, so that the block is written
// out at least three quarters full (fewer writes), and the calls for each piece take
// little (pieces of a sixteenth took 1 % more time).
bool AnswerBlock(TextCounter& counter, const Reader& reader, Writer& writer, std::size_t& taken) {
  constexpr std::size_t kPieceBytes = kOutputBlockBytes / 8;
  static_assert(RoomForAnswers(kPieceBytes) <= kOutputBlockBytes && kPieceBytes >= kBytesKept);
  for (taken = 0; taken < reader.size;) {
    const std::size_t size = std::min(kPieceBytes, reader.size - taken);
    const char* const piece = reader.block + taken;
    char* const room = Room(writer, RoomForAnswers(size));
    // A piece's tokens are answered with no look at those that count as many figures as
    // the stop word has letters, unless its letter lies in the piece, as the count finds,
    // or in the bytes before it that such a token may begin with. Most pieces have none;
    // the others are counted again from where they began, each token looked at.
    const TextCounter before = counter;
    if (!LetterJustBefore(reader, taken)) {
      const auto answered =
          CountPiece(counter, piece, size, Answers<false>{room, &reader, counter.kernel});
      if (!answered.watched) {
        Wrote(writer, answered.sink.next);
        taken += answered.taken;
        if (answered.taken < size) break;
        continue;
      }
      counter = before;
    }
    const auto looked =
        CountPiece(counter, piece, size, Answers<true>{room, &reader, counter.kernel});
    Wrote(writer, looked.sink.next);
    if (looked.sink.stopped) return true;
    taken += looked.taken;
    if (looked.taken < size) break;
  }
  return false;
}

}  // namespace

int RunPromptLoop(const Streams& streams) {
  return RunPromptLoop(streams, TextCounter::ChosenKernel());
}

int RunPromptLoop(const Streams& streams, std::size_t kernel) {
  // The blocks live on the heap, too large for a small stack, and untouched until used.
  const auto reader = std::make_unique_for_overwrite<Reader>();
  const auto writer = std::make_unique_for_overwrite<Writer>();
  reader->streams = &streams;
  reader->failed = false;
  reader->place = 0;
  reader->size = 0;
  writer->streams = &streams;
  writer->used = 0;
  writer->failed = false;

  Write(*writer, kBanner);
  Write(*writer, kLineEnd);
  Write(*writer, kPrompt);
  TextCounter counter;
  counter.kernel = kernel;
  int status = kStatusDone;
  while (!writer->failed) {
    const std::size_t size = ReadBlock(*reader, *writer);
    if (size == 0) {
      // The end of input ends the last token.
      Wrote(*writer, FinishText(counter, Answers<true>{Room(*writer, RoomForAnswers(0)),
                                                       reader.get(), kernel})
                         .next);
      if (reader->failed) status = kStatusInputFailed;
      break;
    }
    std::size_t taken = 0;
    if (AnswerBlock(counter, *reader, *writer, taken)) break;
    if (taken < size) {
      status = kStatusNulByte;
      break;
    }
  }
  Flush(*writer);
  return writer->failed ? kStatusOutputFailed : status;
}
