#pragma once

// Test text, tokens separated by spaces, classified plainly byte by byte and counted
// through the block counter: the reference the scan kernels are not needed for.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "velmora/engine.h"

// The masks of `text`, padded with spaces to whole stretches, at least one after it.
inline std::vector<ByteMasks> PlainMasksOf(std::string_view text) {
  std::vector<ByteMasks> masks(StretchesOf(text.size()));
  for (std::size_t i = 0; i < masks.size() * kStretchBytes; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % kStretchBytes);
    const char byte = i < text.size() ? text[i] : ' ';
    ByteMasks& stretch = masks[i / kStretchBytes];
    stretch.ends |= byte == ' ' ? bit : 0;
    stretch.zeros |= byte == '0' ? bit : 0;
    stretch.points |= byte == '.' ? bit : 0;
  }
  return masks;
}

// The significant bytes of every token of `text`, taken as a whole block.
inline std::vector<std::uint64_t> SignificantBytesOf(std::string_view text) {
  std::vector<ByteMasks> masks = PlainMasksOf(text);
  std::vector<std::uint64_t> significant(masks.size());
  RunningToken running;
  MarkBlock(running, masks.data(), text.size(), true, significant.data());
  return significant;
}

// How many of the `length` bytes from `offset` in `text` are marked significant.
inline std::size_t MarkedBytes(std::string_view text, std::size_t offset, std::size_t length) {
  const std::vector<std::uint64_t> significant = SignificantBytesOf(text);
  std::size_t marked = 0;
  for (std::size_t i = offset; i < offset + length; ++i) {
    marked += static_cast<std::size_t>(significant[i / kStretchBytes] >> (i % kStretchBytes) & 1);
  }
  return marked;
}

// Counts one block of text into `counts`, as the program does with a block of input.
inline void CountBlock(std::string_view block, bool last, RunningToken& running,
                       std::vector<std::int32_t>& counts) {
  std::vector<ByteMasks> masks = PlainMasksOf(block);
  std::vector<std::uint64_t> significant(masks.size());
  StretchCount count = MarkBlock(running, masks.data(), block.size(), last, significant.data());
  for (std::size_t stretch = 0; stretch < masks.size(); ++stretch) {
    CountStretch(
        masks[stretch], significant[stretch], count,
        [](std::uint64_t bits) { return static_cast<std::size_t>(std::popcount(bits)); },
        [&counts](unsigned, std::int32_t tokenCount) { counts.push_back(tokenCount); });
  }
}

// The counts of the tokens of `text`, cut into blocks at `cuts` (ascending places in it).
inline std::vector<std::int32_t> CountInBlocks(std::string_view text,
                                               const std::vector<std::size_t>& cuts) {
  std::vector<std::int32_t> counts;
  RunningToken running;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    CountBlock(text.substr(from, cut - from), false, running, counts);
    from = cut;
  }
  CountBlock(text.substr(from), true, running, counts);
  return counts;
}

// The same, in blocks of `blockSize` bytes.
inline std::vector<std::int32_t> CountInBlocksOf(std::string_view text, std::size_t blockSize) {
  std::vector<std::size_t> cuts;
  for (std::size_t cut = blockSize; cut < text.size(); cut += blockSize) cuts.push_back(cut);
  return CountInBlocks(text, cuts);
}
