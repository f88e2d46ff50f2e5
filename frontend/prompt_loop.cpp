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

// Answers each token until the stop word, looking at those that count as many figures as
// the stop word has letters.
struct LookedAt {
  const Reader* reader;
  const CountText* answerEnd;
  char* next;
  bool stopped = false;
};

void AnswerLookingAt(void* context, const std::int32_t* counts, const TokenPlace* places,
                     std::size_t tokens) {
  LookedAt& answers = *static_cast<LookedAt*>(context);
  for (std::size_t i = 0; i < tokens && !answers.stopped; ++i) {
    if (counts[i] == static_cast<std::int32_t>(kStopWord.size()) &&
        IsStopWord(*answers.reader, places[i].start, places[i].end)) {
      answers.stopped = true;
    } else {
      answers.next = WriteCount(counts[i], *answers.answerEnd, answers.next);
    }
  }
}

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
// out at least three quarters full, and the calls for each piece take little (pieces of a
// sixteenth took 1% more time).
bool AnswerBlock(TextCounter& counter, const Reader& reader, Writer& writer,
                 const CountText& answerEnd, std::size_t& taken) {
  constexpr std::size_t kPieceBytes = kOutputBlockBytes / 8;
  static_assert(RoomForAnswers(kPieceBytes) <= kOutputBlockBytes && kPieceBytes >= kBytesKept);
  for (taken = 0; taken < reader.size;) {
    const std::size_t size = std::min(kPieceBytes, reader.size - taken);
    const char* const piece = reader.block + taken;
    char* const room = Room(writer, RoomForAnswers(size));
    // A piece's answers are written with no look at its tokens unless the stop word's
    // letter lies in it, as the engine finds in the same pass, or just before it: those
    // pieces, rare in numbers, are counted again, each token looked at. A search of each
    // piece before its count took 1.04 times as long.
    const TextCounter before = counter;
    if (!LetterJustBefore(reader, taken)) {
      const PieceAsText answered =
          CountPieceAsText(counter, piece, size, answerEnd, room, kStopLetter);
      if (!answered.found) {
        Wrote(writer, answered.end);
        taken += answered.taken;
        if (answered.taken < size) break;
        continue;
      }
      counter = before;
    }
    LookedAt answers{&reader, &answerEnd, room};
    const std::size_t looked = CountPiece(counter, piece, size, {AnswerLookingAt, &answers, true});
    Wrote(writer, answers.next);
    if (answers.stopped) return true;
    taken += looked;
    if (looked < size) break;
  }
  return false;
}

}  // namespace

int RunPromptLoop(const Streams& streams) { return RunPromptLoop(streams, ChosenKernel()); }

int RunPromptLoop(const Streams& streams, const Kernel& kernel) {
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
  const CountText answerEnd = AnswerEnd();
  TextCounter counter = StartText(kernel);
  int status = kStatusDone;
  while (!writer->failed) {
    const std::size_t size = ReadBlock(*reader, *writer);
    if (size == 0) {
      // The end of input ends the last token.
      LookedAt answers{reader.get(), &answerEnd, Room(*writer, RoomForAnswers(0))};
      FinishText(counter, {AnswerLookingAt, &answers, true});
      Wrote(*writer, answers.next);
      if (reader->failed) status = kStatusInputFailed;
      break;
    }
    std::size_t taken = 0;
    if (AnswerBlock(counter, *reader, *writer, answerEnd, taken)) break;
    if (taken < size) {
      status = kStatusNulByte;
      break;
    }
  }
  Flush(*writer);
  return writer->failed ? kStatusOutputFailed : status;
}
