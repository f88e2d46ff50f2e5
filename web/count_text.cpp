// The page's way into the counter. The page writes its text here in UTF-8; the text is
// classified as the program classifies its input (the front end's portable
// classification), counted as one block, and each of its tokens answered with its place,
// its count and its significant bytes.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scan_kernel.h"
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

// The text, then spaces to the end of its last stretch; and what is made of it, kept
// from one text to the next.
std::vector<char> text;
std::vector<ByteMasks> masks;
std::vector<std::uint64_t> stopWordStarts;
std::vector<std::uint64_t> significant;
std::vector<std::uint32_t> starts;
std::vector<std::uint32_t> ends;
std::vector<std::int32_t> counts;
TextAnswers answers;

std::size_t BitsSet(std::uint64_t bits) { return static_cast<std::size_t>(std::popcount(bits)); }

}  // namespace

extern "C" {

/// Room for a text of `size` bytes, for the page to write it into.
char* TextRoom(std::uint32_t size) {
  text.resize(StretchesOf(size) * kStretchBytes);
  return text.data();
}

/// Answers every token of the `size` bytes written at `TextRoom`. A NUL byte ends the
/// text, as it ends the program's input.
const TextAnswers* AnswerText(std::uint32_t size) {
  const std::size_t classified = StretchesOf(size);
  std::memset(text.data() + size, ' ', classified * kStretchBytes - size);
  masks.resize(classified);
  stopWordStarts.resize(classified);
  significant.resize(classified);
  const std::size_t answered = std::min<std::size_t>(
      size, ClassifyPortably(text.data(), classified, masks.data(), stopWordStarts.data()));

  RunningToken none;
  StretchCount count = MarkBlock(none, masks.data(), answered, true, significant.data());
  starts.clear();
  ends.clear();
  counts.clear();
  const std::size_t stretches = StretchesOf(answered);
  std::uint64_t endBefore = 1;  // the text starts as a token does after an end
  for (std::size_t stretch = 0; stretch < stretches; ++stretch) {
    const ByteMasks& stretchMasks = masks[stretch];
    const auto at = static_cast<std::uint32_t>(stretch * kStretchBytes);
    for (std::uint64_t tokenStarts = ~stretchMasks.ends & (stretchMasks.ends << 1 | endBefore);
         tokenStarts != 0; tokenStarts &= tokenStarts - 1) {
      starts.push_back(at + static_cast<std::uint32_t>(std::countr_zero(tokenStarts)));
    }
    endBefore = stretchMasks.ends >> 63;
    CountStretch(stretchMasks, significant[stretch], count, BitsSet,
                 [at](unsigned end, std::int32_t tokenCount) {
                   ends.push_back(at + end);
                   counts.push_back(tokenCount);
                 });
  }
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
