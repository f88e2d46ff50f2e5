// The kernel for WebAssembly with its 128-bit vectors: a stretch as four vectors of 16
// bytes. Every current browser and node has them; a module that holds these instructions
// does not load where they are missing, so there is nothing to check when it runs.
#pragma once

#include <wasm_simd128.h>

#include <bit>

#include "target_region.h"

VELMORA_TARGET_REGION("simd128")
namespace wasm_simd {

inline bool RunsHere() { return true; }

inline constexpr std::size_t kLaneBytes = 64;

struct Lane {
  v128_t vectors[4];
};

// A flag is a byte of all ones.
using Flags = Lane;

inline Lane Load(const char* bytes) {
  Lane lane;
  for (int i = 0; i < 4; ++i) lane.vectors[i] = wasm_v128_load(bytes + 16 * i);
  return lane;
}

inline Flags Equal(const Lane& lane, char byte) {
  Flags flags;
  for (int i = 0; i < 4; ++i)
    flags.vectors[i] = wasm_i8x16_eq(lane.vectors[i], wasm_i8x16_splat(byte));
  return flags;
}

// The bytes from `low` to `high` are those at most `high - low` above `low`, unsigned.
inline Flags InRange(const Lane& lane, char low, char high) {
  Flags flags;
  for (int i = 0; i < 4; ++i) {
    const v128_t aboveLow = wasm_i8x16_sub(lane.vectors[i], wasm_i8x16_splat(low));
    flags.vectors[i] =
        wasm_u8x16_le(aboveLow, wasm_u8x16_splat(static_cast<std::uint8_t>(high - low)));
  }
  return flags;
}

inline Flags operator|(const Flags& a, const Flags& b) {
  Flags flags;
  for (int i = 0; i < 4; ++i) flags.vectors[i] = wasm_v128_or(a.vectors[i], b.vectors[i]);
  return flags;
}

// Each byte the lesser of the two, unsigned.
inline Lane Least(const Lane& a, const Lane& b) {
  Lane least;
  for (int i = 0; i < 4; ++i) least.vectors[i] = wasm_u8x16_min(a.vectors[i], b.vectors[i]);
  return least;
}

inline std::uint64_t Bits(const Flags& flags) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= std::uint64_t{wasm_i8x16_bitmask(flags.vectors[i])} << (16 * i);
  return bits;
}

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(std::popcount(bits));
}

// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

#include "block_loop.h"

}  // namespace wasm_simd
VELMORA_TARGET_REGION_END
