#pragma once

// The rules worked on 64 bytes at once: from masks of the bytes that end tokens, the
// zeros and the points, the bytes of every token that count. Runs that a rule follows
// from a token's start (its leading zeros, its integer part) are found by letting a carry
// run through them, as when adding; the runs it follows back from a token's end (a whole
// number's trailing zeros) by doubling shifts. Nothing here branches on what the bytes
// hold, but for trailing zeros longer than eight.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "velmora/engine.h"

namespace stretch_rules {

using Mask = std::uint64_t;

/// How many of `bits` are set, in plain arithmetic, for processors without an
/// instruction for it: the count of each pair of bits, then of each four, each eight,
/// and the eights added up by a product.
inline std::size_t BitsSetInArithmetic(Mask bits) {
  bits = bits - (bits >> 1 & 0x5555555555555555);
  bits = (bits & 0x3333333333333333) + (bits >> 2 & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<std::size_t>(bits * 0x0101010101010101 >> 56);
}

/// What a stretch is made of, one bit a byte.
struct StretchMasks {
  Mask ends;    // whitespace
  Mask zeros;   // '0'
  Mask points;  // '.'
};

/// What the rules make of a stretch.
struct StretchMarks {
  Mask tokenEnds;     // the bytes just after a token: each token's end
  Mask tokenStarts;   // each token's first byte
  Mask significant;   // the bytes that count; zeros at the stretch's end in a token's
                      // integer part are left out until the next stretch tells whether
                      // they are trailing zeros
  Mask integerZeros;  // the zeros of integer parts, those left out among them
};

// The runs of `bits` that begin at `seeds` (each seed one of `bits`), or at the stretch's
// first byte when `runsIn` (0 or 1) says the run goes on from the stretch before: a carry
// from each seed runs through its run as when adding, and stops at the first byte after
// it, leaving the run clear. `runsIn` is left saying whether a run reaches the last byte.
// (A seed at the first byte never comes with a run going on, so the two add as one bit.)
inline Mask RunsFrom(Mask bits, Mask seeds, Mask& runsIn) {
  const Mask runs = bits & ~(bits + seeds + runsIn);
  runsIn = runs >> 63;
  return runs;
}

// The runs of `bits` that end at `seeds` (each seed one of `bits`, the last of its run):
// each step takes in the bits one span further back, the span doubling each time.
inline Mask RunsBackFrom(Mask bits, Mask seeds) {
  Mask runs = seeds + (bits & seeds >> 1);  // a seed's byte before it is no seed
  Mask span = bits & bits >> 1;             // bit i: bits i and i + 1 are both set
  runs |= span & runs >> 2;
  span &= span >> 2;  // bits i to i + 3
  runs |= span & runs >> 4;
  span &= span >> 4;  // bits i to i + 7
  // Runs longer than eight are rare in numbers: three more steps take them to 64.
  if ((span & runs >> 8) != 0) [[unlikely]] {
    runs |= span & runs >> 8;
    span &= span >> 8;
    runs |= span & runs >> 16;
    span &= span >> 16;
    runs |= span & runs >> 32;
  }
  return runs;
}

/// Marks the tokens of a stretch. `runs` says what the byte before the stretch was, and
/// is left saying what its last byte is. `runsBackFrom` is RunsBackFrom, or a kernel's
/// quicker way to the same runs, built for the kernel's processor: this is always inlined
/// into the kernel's code, so that it can be inlined here. (Masks that have no bit in
/// common are added: adding them is or-ing them, and leaves both as they were.)
template <typename RunsBack>
[[gnu::always_inline]] inline StretchMarks MarkStretch(const StretchMasks& stretch,
                                                       TextCounter::Runs& runs,
                                                       RunsBack runsBackFrom) {
  const Mask figures = ~stretch.ends;
  const Mask zeros = stretch.zeros;
  const Mask points = stretch.points;
  const Mask figureBefore = (figures << 1) + runs.inToken;
  const Mask starts = figures & ~figureBefore;

  const Mask leadingZeroBefore = runs.leadingZeros;
  const Mask leadingZeros = RunsFrom(zeros, starts & zeros, runs.leadingZeros);
  // The first byte after the leading zeros, a point included.
  const Mask firstNonZeros =
      ~(stretch.ends | zeros) & (starts + (leadingZeros << 1) + leadingZeroBefore);
  // When that is the point, the integer part is empty or all zeros: the zeros right
  // after the point do not count either.
  const Mask zeroIntegerPoints = firstNonZeros & points;
  // One carry for both: the byte before is that point, or a zero after it.
  const Mask fractionZeros =
      zeros & ~(zeros + (((zeroIntegerPoints << 1) + runs.fractionZeros) & zeros));
  runs.fractionZeros = (zeroIntegerPoints | fractionZeros) >> 63;
  // Otherwise the integer part runs from that first figure to the first point, which
  // does not count, or to the token's end: a whole number, whose trailing zeros do not
  // count. The carry from each first figure stops at the byte after the integer part:
  // the first point, if it is one.
  const Mask notPoints = ~(stretch.ends | points);
  const Mask pastIntegerParts = notPoints + (firstNonZeros & ~points) + runs.integerPart;
  const Mask integerParts = notPoints & ~pastIntegerParts;
  runs.integerPart = integerParts >> 63;
  const Mask firstPoints = points & (pastIntegerParts | zeroIntegerPoints);
  // A run of zeros in an integer part that ends at the token's end is its trailing
  // zeros; one that reaches the stretch's end is left out until the next stretch says.
  const Mask integerZeros = zeros & integerParts;
  const Mask trailingZeros =
      runsBackFrom(integerZeros, integerZeros & ((stretch.ends >> 1) + (Mask{1} << 63)));

  runs.inToken = figures >> 63;
  return {stretch.ends & figureBefore, starts,
          figures & ~(leadingZeros + fractionZeros + firstPoints + trailingZeros), integerZeros};
}

}  // namespace stretch_rules
