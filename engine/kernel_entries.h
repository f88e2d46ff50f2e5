#pragma once

// What each kernel's translation unit gives the rest of the engine: its entry points,
// one for each shape of output, and the names kernel_table.cpp finds them by.

#include <cstddef>
#include <cstdint>

#include "velmora/engine.h"

struct KernelEntries {
  std::size_t (*countPiece)(TextCounter& counter, const char* bytes, std::size_t size,
                            const TokenSink& sink);
  void (*finishText)(TextCounter& counter, const TokenSink& sink);
  PieceAsText (*countPieceAsText)(TextCounter& counter, const char* bytes, std::size_t size,
                                  const CountText& text, char* into, char look);
  char* (*writeCounts)(const std::int32_t* counts, std::size_t size, const CountText& text,
                       char* into);
  std::size_t (*findByte)(const char* bytes, std::size_t size, char byte);
  void (*countEachToken)(const char* const* tokens, const std::size_t* lengths, std::size_t count,
                         std::int32_t* counts);
  unsigned features;      // KernelFeature bits
  unsigned markingLanes;  // how many chunks it marks at once
};

// A kernel's translation unit defines them, and the check of the processor, in a
// namespace named after it (`-` written `_`).
#define VELMORA_KERNEL_DECLARATIONS(kernel) \
  namespace kernel {                        \
  extern const KernelEntries kEntries;      \
  bool RunsHere();                          \
  }
