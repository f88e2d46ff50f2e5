#pragma once

// The output block: the banner, and each answer with the prompt after it, gathered and
// written to the stream in large blocks.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string_view>

#include "program_text.h"

inline constexpr std::size_t kOutputBlockBytes = 64 * 1024;

struct Writer {
  std::ostream* stream = nullptr;
  std::size_t used = 0;
  char block[kOutputBlockBytes];
};

/// Writes out what the block holds and flushes the stream.
void Flush(Writer& writer);

/// Whether the stream has failed to take what was written.
bool Failed(const Writer& writer);

/// Adds `text` to the block.
void Write(Writer& writer, std::string_view text);

/// Where `bytes` more can be written in the block, flushing it first if they do not fit.
/// What is written there is taken with `Wrote`.
inline char* Room(Writer& writer, std::size_t bytes) {
  if (writer.used + bytes > kOutputBlockBytes) Flush(writer);
  return writer.block + writer.used;
}

/// Takes what was written at `Room` up to `end`.
inline void Wrote(Writer& writer, const char* end) {
  writer.used = static_cast<std::size_t>(end - writer.block);
}

// --- answers: a count in decimal, a line break and the next prompt

/// The answers to counts below 100, each with its size in eight bytes, copied in one
/// move: the size goes out too, and the next answer writes over it.
struct ShortAnswer {
  char text[7];
  std::uint8_t size;
};
static_assert(sizeof(ShortAnswer) == 8);

constexpr std::array<ShortAnswer, 100> MakeShortAnswers() {
  std::array<ShortAnswer, 100> answers{};
  for (std::size_t count = 0; count < answers.size(); ++count) {
    ShortAnswer& answer = answers[count];
    if (count >= 10) answer.text[answer.size++] = static_cast<char>('0' + count / 10);
    answer.text[answer.size++] = static_cast<char>('0' + count % 10);
    answer.text[answer.size++] = '\n';
    for (const char byte : kPrompt) answer.text[answer.size++] = byte;
  }
  return answers;
}

inline constexpr std::array<ShortAnswer, 100> kShortAnswers = MakeShortAnswers();

/// Room to leave for one answer: the longest (ten digits), and the padding of a short one.
inline constexpr std::size_t kRoomForAnAnswer = 10 + 1 + kPrompt.size() + sizeof(ShortAnswer);

/// Writes the answer to `count` at `next`, which has `kRoomForAnAnswer` bytes of room,
/// and returns where it ends.
inline char* WriteAnswer(char* next, std::int32_t count) {
  if (static_cast<std::uint32_t>(count) < kShortAnswers.size()) [[likely]] {
    const ShortAnswer& answer = kShortAnswers[static_cast<std::uint32_t>(count)];
    std::memcpy(next, &answer, sizeof answer);
    return next + answer.size;
  }
  next = std::to_chars(next, next + 10, count).ptr;
  *next++ = '\n';
  std::memcpy(next, kPrompt.data(), kPrompt.size());
  return next + kPrompt.size();
}
