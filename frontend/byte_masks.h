#pragma once

#include <cstddef>
#include <cstdint>

/// Input is classified 64 bytes at a time into masks of one bit per byte: bit i of a
/// mask stands for byte i of its stretch.
inline constexpr std::size_t kStretchBytes = 64;

struct ByteMasks {
  std::uint64_t ends;    // whitespace and NUL: the bytes that end a token
  std::uint64_t zeros;   // '0'
  std::uint64_t points;  // '.'
};

/// Classifies `stretches` stretches of 64 bytes from `bytes` into `masks`, and returns
/// whether any of those bytes is NUL.
bool ClassifyBytes(const char* bytes, std::size_t stretches, ByteMasks* masks);
