#pragma once

// The input block: input read in large blocks, each padded and classified into masks
// by the scan kernel, and cut short where the input stops.

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "velmora/engine.h"

struct ScanKernel;
struct Writer;

inline constexpr std::size_t kInputBlockBytes = 64 * 1024;
inline constexpr std::size_t kInputBlockStretches = kInputBlockBytes / kStretchBytes;
static_assert(kInputBlockBytes % kStretchBytes == 0);

/// How the input goes on after a block.
enum class InputEnd {
  kNotYet,      // more may follow
  kEnded,       // the end of input, or a read that failed
  kAtNulByte,   // a NUL byte: nothing after it is read
  kAtStopWord,  // the stop word, found by the loop: nothing from it on is answered
};

struct InputBlock {
  std::size_t size = 0;  // the bytes to answer
  InputEnd end = InputEnd::kNotYet;
  // The bytes, then spaces, so that every stretch the kernel looks at is whole.
  alignas(kStretchBytes) char bytes[kInputBlockBytes + kStretchBytes];
  ByteMasks masks[kInputBlockStretches + 1];
  // The bytes that may start the stop word: its first byte, after a byte that ends a
  // token or first in its stretch.
  std::uint64_t stopWordStarts[kInputBlockStretches + 1];
  std::uint64_t significant[kInputBlockStretches + 1];
};

struct Reader {
  std::istream* stream = nullptr;
  const ScanKernel* kernel = nullptr;
  std::size_t kept = 0;  // bytes after the block's end that start the next block
  InputBlock block;
};

/// Reads and classifies the next block, also when it is the last; `tokenRunsIn` when
/// the block before ended in a token that goes on. Takes without a wait only what is
/// already buffered: everything written so far goes out before any read that may have
/// to wait for the user. A token no longer than the stop word is never split between
/// two blocks.
void ReadBlock(Reader& reader, Writer& writer, bool tokenRunsIn);

/// Whether the byte at `at` in the block ends a token.
inline bool EndsAToken(const InputBlock& block, std::size_t at) {
  return (block.masks[at / kStretchBytes].ends >> (at % kStretchBytes) & 1) != 0;
}
