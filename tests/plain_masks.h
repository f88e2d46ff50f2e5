#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "counting/count.h"

// The masks of `text`, tokens separated by spaces, classified plainly byte by byte and
// padded with spaces to whole stretches, at least one after the text.
inline std::vector<ByteMasks> PlainMasksOf(std::string_view text) {
  std::vector<ByteMasks> masks(text.size() / kStretchBytes + 1);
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

// How many of the `length` bytes from `offset` in `text` are marked significant.
inline std::size_t MarkedBytes(std::string_view text, std::size_t offset, std::size_t length) {
  const std::vector<ByteMasks> masks = PlainMasksOf(text);
  std::vector<std::uint64_t> significant(masks.size());
  MarkSignificantFigures(masks.data(), masks.size(), significant.data());
  std::size_t marked = 0;
  for (std::size_t i = offset; i < offset + length; ++i) {
    marked += static_cast<std::size_t>(significant[i / kStretchBytes] >> (i % kStretchBytes) & 1);
  }
  return marked;
}
