// The page's way into the counter. The page writes its text here in UTF-8; the text is
// counted as the program counts its input, and each of its tokens answered with its
// place, its count and its significant bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "velmora/engine.h"

namespace {

// What the page reads back, as 32-bit words.
struct TextAnswers {
  std::uint32_t answered;            // bytes answered: all, or up to the first NUL byte
  std::uint32_t tokens;              // tokens answered
  std::uint32_t stretches;           // words in `significant`
  const std::uint32_t* starts;       // each token's first byte
  const std::uint32_t* ends;         // one past its last byte
  const std::int32_t* counts;        // its count
  const std::uint64_t* significant;  // bit i of word s: whether byte 64s + i is significant
};

// The text, and what is made of it, kept from one text to the next.
std::vector<char> text;
std::vector<std::uint64_t> significant;
std::vector<std::uint32_t> starts;
std::vector<std::uint32_t> ends;
std::vector<std::int32_t> counts;
std::vector<ByteReason> reasons;
TextAnswers answers;

// Takes each token's place and count.
struct Places {
  bool operator()(const Token& token) {
    starts.push_back(static_cast<std::uint32_t>(token.Start()));
    ends.push_back(static_cast<std::uint32_t>(token.end));
    counts.push_back(token.count);
    return true;
  }
};

// Marks the bytes of the token from `start` to `end` that count.
void MarkSignificant(std::uint32_t start, std::uint32_t end) {
  reasons.resize(end - start);
  ExplainSignificantFigures(std::string_view(text.data() + start, end - start), reasons.data());
  for (std::uint32_t at = start; at < end; ++at) {
    const ByteReason reason = reasons[at - start];
    if (reason == ByteReason::kDigit || reason == ByteReason::kOther) {
      significant[at / kStretchBytes] |= std::uint64_t{1} << (at % kStretchBytes);
    }
  }
}

}  // namespace

extern "C" {

/// Room for a text of `size` bytes, for the page to write it into.
char* TextRoom(std::uint32_t size) {
  text.resize(size);
  return text.data();
}

/// Answers every token of the `size` bytes written at `TextRoom`. A NUL byte ends the
/// text, as it ends the program's input.
const TextAnswers* AnswerText(std::uint32_t size) {
  starts.clear();
  ends.clear();
  counts.clear();
  TextCounter counter;
  const std::size_t answered = CountPiece(counter, text.data(), size, Places{}).taken;
  FinishText(counter, Places{});
  const std::size_t stretches = answered / kStretchBytes + 1;
  significant.assign(stretches, 0);
  for (std::size_t token = 0; token < counts.size(); ++token)
    MarkSignificant(starts[token], ends[token]);
  answers = {static_cast<std::uint32_t>(answered),
             static_cast<std::uint32_t>(counts.size()),
             static_cast<std::uint32_t>(stretches),
             starts.data(),
             ends.data(),
             counts.data(),
             significant.data()};
  return &answers;
}

}  // extern "C"
