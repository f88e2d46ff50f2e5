#pragma once

// How the program answers a token: its count in decimal, a line break and the next
// prompt; and how the tokens that end in a stretch are answered from its marks.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::string_view kPrompt = "> ";

/// A count of up to ten digits, its line break and the next prompt.
inline constexpr std::size_t kLongestAnswer = 10 + 1 + kPrompt.size();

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

/// Room to leave for one answer: the longest, and the padding of a short one.
inline constexpr std::size_t kRoomForAnAnswer = kLongestAnswer + sizeof(ShortAnswer);

/// Writes the answer to `count` at `next`, which has `kRoomForAnAnswer` bytes of room,
/// and returns where it ends.
inline char* WriteAnswer(char* next, std::size_t count) {
  if (count < kShortAnswers.size()) [[likely]] {
    const ShortAnswer& answer = kShortAnswers[count];
    std::memcpy(next, &answer, sizeof answer);
    return next + answer.size;
  }
  next = std::to_chars(next, next + 10, static_cast<std::int32_t>(count)).ptr;
  *next++ = '\n';
  std::memcpy(next, kPrompt.data(), kPrompt.size());
  return next + kPrompt.size();
}

/// Where the counting of a block's tokens stands between its stretches.
struct MarksCounted {
  std::size_t before = 0;   // marked bytes before this stretch
  std::size_t counted = 0;  // marked bytes up to the end of the last token answered
};

/// Writes at `next` the answers to the tokens whose ends are in `tokenEnds`: each
/// token's count is the number of `marks` since the end of the token before it, counted
/// with `bitsSet`. Needs room for 32 answers, the most a stretch can end.
template <typename BitsSet>
[[gnu::always_inline]] inline char* WriteStretchAnswers(std::uint64_t tokenEnds,
                                                        std::uint64_t marks, MarksCounted& done,
                                                        char* next, BitsSet bitsSet) {
  // Kept at hand: written through `next`, the answers might be taken to change them.
  const std::size_t before = done.before;
  std::size_t counted = done.counted;
  for (; tokenEnds != 0; tokenEnds &= tokenEnds - 1) {
    const std::size_t upToEnd = before + bitsSet(marks & ((tokenEnds & -tokenEnds) - 1));
    next = WriteAnswer(next, upToEnd - counted);
    counted = upToEnd;
  }
  done = {before + bitsSet(marks), counted};
  return next;
}
