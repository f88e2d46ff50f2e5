#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "answers.h"
#include "counting/count.h"

/// The work on input that each processor does its own way: classifying bytes into
/// masks, and answering tokens by counting the bits of masks.
struct ScanKernel {
  const char* name;
  /// Whether the processor the program runs on has what this kernel uses.
  bool (*supported)();
  /// Classifies `stretches` stretches of 64 bytes from `bytes` into `masks`, marks in
  /// `marked` (one word a stretch) the bytes equal to `byte`, and returns whether any of
  /// the bytes is NUL.
  bool (*classifyBytes)(const char* bytes, std::size_t stretches, char byte, ByteMasks* masks,
                        std::uint64_t* marked);
  /// Answers the tokens that end in a stretch from its significant bytes: as
  /// `WriteStretchAnswers` does, with the processor's quickest count of bits.
  char* (*writeStretchAnswers)(std::uint64_t tokenEnds, std::uint64_t significant,
                               MarksCounted& done, char* next);
};

/// Every kernel this build has, the quickest first.
std::span<const ScanKernel> ScanKernels();

/// The quickest kernel the processor can run, chosen once.
const ScanKernel& ChosenScanKernel();
