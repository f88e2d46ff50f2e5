#pragma once

// The output block: the banner, and each answer with the prompt after it, gathered and
// written out in large blocks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "program_text.h"
#include "streams.h"
#include "velmora/engine.h"

inline constexpr std::size_t kOutputBlockBytes = 64 * 1024;

struct Writer {
  const Streams* streams = nullptr;
  std::size_t used = 0;
  bool failed = false;  // the output would not take what was written
  // Aligned as the input block is, for the system's copy out of it.
  alignas(64) char block[kOutputBlockBytes];
};

/// Writes out what the block holds.
void Flush(Writer& writer);

/// Adds `text` to the block.
void Write(Writer& writer, std::string_view text);

/// Where `bytes` more can be written in the block, flushing it first if they do not fit. What is
/// written there is taken with `Wrote`.
inline char* Room(Writer& writer, std::size_t bytes) {
  if (writer.used + bytes > kOutputBlockBytes) Flush(writer);
  return writer.block + writer.used;
}

/// Takes what was written at `Room` up to `end`.
inline void Wrote(Writer& writer, const char* end) {
  writer.used = static_cast<std::size_t>(end - writer.block);
}

// --- answers: a count in decimal, a line break and the next prompt

/// What follows the count in an answer: its size.
inline constexpr std::size_t kAnswerEndBytes = kLineEnd.size() + kPrompt.size();

/// What follows the count in an answer, as the engine writes it after each count.
CountText AnswerEnd();

/// The room that answers to the tokens of `bytes` bytes of input can take: an answer is
/// at most `kAnswerEndBytes` longer than its token and each token has a byte after it but
/// the last, whose answer may be the longest (a one-byte token and its byte after it take
/// the most for their bytes); bytes after the answers are written over.
constexpr std::size_t RoomForAnswers(std::size_t bytes) {
  return (kAnswerEndBytes + 1) * (bytes + 1) / 2 + 10 + kAnswerEndBytes + kCountTextSpill;
}
