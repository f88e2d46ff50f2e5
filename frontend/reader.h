#pragma once

// The input block: input read in large blocks, taking what is there without waiting
// where it can, and everything written so far written out before any read that waits.

#include <cstddef>
#include <cstdint>

#include "streams.h"

struct Writer;

inline constexpr std::size_t kInputBlockBytes = 64 * 1024;

/// How much of the text before a block the reader keeps: enough for the stop word.
inline constexpr std::size_t kBytesKept = 4;

struct Reader {
  const Streams* streams = nullptr;
  bool failed = false;           // the input could not be read
  std::uint64_t place = 0;       // where the block starts in the input
  std::size_t size = 0;          // the bytes in the block
  char before[kBytesKept] = {};  // the last bytes of the input before the block
  // Aligned to a cache line, so that the system's copy of the input into it starts at one
  // (about 3 % of the program's time on a file).
  alignas(64) char block[kInputBlockBytes];
};

/// Reads the next block, of at least one byte, and returns its size: 0 at the end of
/// input, or when it cannot be read or the output can no longer be written. Takes
/// without a wait only what is there already: everything written so far goes out before
/// any read that may have to wait for the user.
std::size_t ReadBlock(Reader& reader, Writer& writer);

/// The `count` bytes of the input from `place` (at most kBytesKept before the block, up
/// to its end), copied to `into`.
void CopyInput(const Reader& reader, std::uint64_t place, std::size_t count, char* into);
