#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "counting/count.h"

/// The work on input that each processor does its own way: classifying bytes into
/// masks and counting the bits of masks.
struct ScanKernel {
  const char* name;
  /// Whether the processor the program runs on has what this kernel uses.
  bool (*supported)();
  /// Classifies `stretches` stretches of 64 bytes from `bytes` into `masks`, marks in
  /// `marked` (one word a stretch) the bytes equal to `byte`, and returns whether any of
  /// the bytes is NUL.
  bool (*classifyBytes)(const char* bytes, std::size_t stretches, char byte, ByteMasks* masks,
                        std::uint64_t* marked);
  /// For each token end marked in `ends`, lowest first, writes the number of bits of
  /// `marks` below it to `below` (room for 32, the most ends a stretch holds); returns
  /// the number of bits of `marks`.
  std::size_t (*countMarksBelowEnds)(std::uint64_t ends, std::uint64_t marks, std::uint8_t* below);
};

/// Every kernel this build has, the quickest first.
std::span<const ScanKernel> ScanKernels();

/// The quickest kernel the processor can run, chosen once.
const ScanKernel& ChosenScanKernel();
