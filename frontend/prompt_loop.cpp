#include "prompt_loop.h"

#include <cstring>
#include <memory>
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

// Answers each token, until the stop word.
struct Answers {
  char* next;
  const Reader* reader;
  bool stopped = false;

  bool operator()(const Token& token) {
    // Most answers are one digit, and the stop word counts four, as many figures as it
    // has letters: one look in a table finds the answer, or that there is more to do.
    // (Every token but the first to end in a stretch counts at most 64.)
    if (token.count <= 64) [[likely]] {
      const std::uint32_t answer = kOneDigitAnswers[static_cast<std::size_t>(token.count)];
      if (answer != 0) [[likely]] {
        std::memcpy(next, &answer, sizeof answer);
        next += sizeof answer;
        return true;
      }
    }
    if (token.count == static_cast<std::int32_t>(kStopWord.size()) &&
        IsStopWord(*reader, token.Start(), token.end)) {
      stopped = true;
      return false;
    }
    next = WriteAnswer(next, token.count);
    return true;
  }
};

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
  Write(*writer, kPrompt);
  TextCounter counter;
  counter.kernel = kernel;
  Answers answers{nullptr, reader.get()};
  int status = kStatusDone;
  while (!writer->failed) {
    const std::size_t size = ReadBlock(*reader, *writer);
    answers.next = Room(*writer, RoomForAnswers(size));
    if (size == 0) {
      answers = FinishText(counter, answers);
      Wrote(*writer, answers.next);
      if (reader->failed) status = kStatusInputFailed;
      break;
    }
    const Counted<Answers> counted = CountPiece(counter, reader->block, size, answers);
    answers = counted.sink;
    Wrote(*writer, answers.next);
    if (answers.stopped) break;
    if (counted.taken < size) {
      status = kStatusNulByte;
      break;
    }
  }
  Flush(*writer);
  return writer->failed ? kStatusOutputFailed : status;
}
