// The kernel for 64-bit ARM processors: a stretch as four vectors of 16 bytes. NEON is
// part of every 64-bit ARM processor and of the baseline the compiler builds for, so this
// kernel needs neither a target region nor a check of the processor.
#pragma once

#include <arm_neon.h>

#include <bit>

namespace neon {

inline bool RunsHere() { return true; }

inline constexpr std::size_t kLaneBytes = 64;

struct Lane {
  uint8x16_t vectors[4];
};

// A flag is a byte of all ones.
using Flags = Lane;

inline Lane Load(const char* bytes) {
  Lane lane;
  for (int i = 0; i < 4; ++i) {
    lane.vectors[i] = vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes) + 16 * i);
  }
  return lane;
}

inline Flags Equal(const Lane& lane, char byte) {
  Flags flags;
  for (int i = 0; i < 4; ++i) {
    flags.vectors[i] = vceqq_u8(lane.vectors[i], vdupq_n_u8(static_cast<std::uint8_t>(byte)));
  }
  return flags;
}

// The bytes from `low` to `high` are those at most `high - low` above `low`, unsigned.
inline Flags InRange(const Lane& lane, char low, char high) {
  Flags flags;
  for (int i = 0; i < 4; ++i) {
    const uint8x16_t aboveLow =
        vsubq_u8(lane.vectors[i], vdupq_n_u8(static_cast<std::uint8_t>(low)));
    flags.vectors[i] = vcleq_u8(aboveLow, vdupq_n_u8(static_cast<std::uint8_t>(high - low)));
  }
  return flags;
}

inline Flags operator|(const Flags& a, const Flags& b) {
  Flags flags;
  for (int i = 0; i < 4; ++i) flags.vectors[i] = vorrq_u8(a.vectors[i], b.vectors[i]);
  return flags;
}

// Each byte the lesser of the two.
inline Lane Least(const Lane& a, const Lane& b) {
  Lane least;
  for (int i = 0; i < 4; ++i) least.vectors[i] = vminq_u8(a.vectors[i], b.vectors[i]);
  return least;
}

// NEON has no instruction that gathers one bit of each byte. Each flag keeps the bit of
// its place among eight bytes, and three rounds of pairwise sums add the eight places of
// each run of eight bytes into one byte: byte i's flag lands in bit i of the low half.
inline std::uint64_t Bits(const Flags& flags) {
  static constexpr std::uint8_t kPlaces[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                               1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t places = vld1q_u8(kPlaces);
  const uint8x16_t firstHalf =
      vpaddq_u8(vandq_u8(flags.vectors[0], places), vandq_u8(flags.vectors[1], places));
  const uint8x16_t secondHalf =
      vpaddq_u8(vandq_u8(flags.vectors[2], places), vandq_u8(flags.vectors[3], places));
  const uint8x16_t quarters = vpaddq_u8(firstHalf, secondHalf);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
}

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(std::popcount(bits));
}

// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

#include "block_loop.h"

}  // namespace neon
