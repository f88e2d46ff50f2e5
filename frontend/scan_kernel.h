#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "velmora/engine.h"

struct InputBlock;
struct Writer;

/// The work on input done in each processor's quickest way: the scan of a block, written
/// once (`scan_stretches.h`) and built for each processor over its own classification of
/// a stretch and its own count of bits.
struct ScanKernel {
  const char* name;
  /// Whether the processor the program runs on has what this kernel uses.
  bool (*supported)();
  /// Classifies `stretches` stretches of 64 bytes from `bytes` into `masks`, and marks
  /// in `stopWordStarts` the bytes that may start the stop word: its first byte, after
  /// a byte that ends a token or first in its stretch. Stops after the first stretch
  /// that holds a NUL byte and returns where that byte lies, or the end of the
  /// stretches when there is none.
  std::size_t (*classify)(const char* bytes, std::size_t stretches, ByteMasks* masks,
                          std::uint64_t* stopWordStarts);
  /// Counts every token of `block` and writes its answer, the token running on past it
  /// kept in `running`.
  void (*answer)(InputBlock& block, RunningToken& running, Writer& writer);
};

/// Every kernel this build has, the quickest first; the last is the portable one, which
/// runs anywhere and is the reference for the others.
std::span<const ScanKernel* const> ScanKernels();

/// The quickest kernel the processor runs, chosen once; or the one the build is pinned to.
const ScanKernel& ChosenScanKernel();

/// The portable kernel's classification, for use without the rest of the program.
std::size_t ClassifyPortably(const char* bytes, std::size_t stretches, ByteMasks* masks,
                             std::uint64_t* stopWordStarts);
