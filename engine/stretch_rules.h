#pragma once

// The rules worked on 64 bytes at once, or on several stretches at once, one in each lane
// of a kernel's vector: from masks of the bytes that end tokens, the zeros and the points,
// the bytes of every token that count. Runs that a rule follows from a token's start (its
// leading zeros, its integer part) are found by letting a carry run through them, as when
// adding; the runs it follows back from a token's end (a whole number's trailing zeros)
// by doubling shifts. Nothing here branches on what the bytes hold, but for trailing
// zeros longer than eight.

#include <array>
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

/// For each byte value: how many of its bits are set up to each one of them, that one
/// included, in the byte of the same place in a word's memory (the first bit's count in
/// the word's first byte); and how many it has, in every byte of a word. For processors
/// that count bits in plain arithmetic, a running count of a mask's bits at each of them.
struct BitsUpTo {
  std::array<std::uint64_t, 256> each;
  std::array<std::uint64_t, 256> all;
};
inline constexpr BitsUpTo kBitsUpTo = [] {
  BitsUpTo table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      const auto upTo = static_cast<std::uint64_t>(std::popcount(byte & ((2u << bit) - 1)));
      const unsigned place = std::endian::native == std::endian::little ? bit : 7 - bit;
      table.each[byte] |= upTo << 8 * place;
    }
    table.all[byte] = static_cast<std::uint64_t>(std::popcount(byte)) * 0x0101010101010101;
  }
  return table;
}();

/// The bytes after the last of `ends`, every byte when there is none.
inline Mask AfterLast(Mask ends) {
  return ends == 0 ? ~Mask{0} : ~(~Mask{0} >> std::countl_zero(ends));
}

/// What a stretch is made of, one bit a byte; `M` a mask of its bytes, or of several
/// stretches' bytes at once (below).
template <typename M>
struct BasicStretchMasks {
  M ends;    // whitespace
  M zeros;   // '0'
  M points;  // '.'
};
using StretchMasks = BasicStretchMasks<Mask>;

/// What the rules make of a stretch.
template <typename M>
struct BasicStretchMarks {
  M tokenEnds;     // the bytes just after a token: each token's end
  M tokenStarts;   // each token's first byte
  M significant;   // the bytes that count; zeros at the stretch's end in a token's
                   // integer part are left out until the next stretch tells whether
                   // they are trailing zeros
  M integerZeros;  // the zeros of integer parts, those left out among them
};
using StretchMarks = BasicStretchMarks<Mask>;

// What the rules do to a mask beyond and, or and not: a kernel may give the same for a
// vector of its own with a stretch's mask in each lane, each lane on its own, and the
// rules work on it as on one stretch.

/// `a + b + carry` (`carry` 0 or 1).
inline Mask Add(Mask a, Mask b, Mask carry) { return a + b + carry; }
/// Each bit moved to the next byte's place, `bitIn` (0 or 1) to the first byte's.
inline Mask ShiftUp(Mask bits, Mask bitIn) { return (bits << 1) + bitIn; }
/// Each bit moved `kBytes` bytes back, none past the last byte.
template <unsigned kBytes>
inline Mask ShiftDown(Mask bits) {
  return bits >> kBytes;
}
/// The last byte's bit, 0 or 1.
inline Mask LastBit(Mask bits) { return bits >> 63; }
inline bool Any(Mask bits) { return bits != 0; }
/// The last byte's bit as it goes on into the next stretch, Add's `carry` and ShiftUp's
/// `bitIn` there: here the bit. (A kernel's lanes may carry it as the lanes themselves,
/// from whose last bits the next stretches' Add and ShiftUp take it.)
inline Mask CarryOut(Mask bits) { return LastBit(bits); }

// The runs of `bits` that begin at `seeds` (each seed one of `bits`), or at the first
// byte when `runsIn` says the run goes on from the byte before: a carry from each seed
// runs through its run as when adding, and stops at the first byte after it, leaving the
// run clear. `runsIn` is left saying whether a run reaches the last byte.
template <typename M, typename Carry>
[[gnu::always_inline]] inline M RunsFrom(M bits, M seeds, Carry& runsIn) {
  const M runs = bits & ~Add(bits, seeds, runsIn);
  runsIn = CarryOut(runs);
  return runs;
}

// The steps of RunsBackFrom past a span of eight, each doubling it, as far as a stretch
// goes (a kernel's lane is one too).
template <unsigned kSpan, typename M>
[[gnu::always_inline]] inline void LongerRunsBack(M& runs, M& span) {
  runs |= span & ShiftDown<kSpan>(runs);
  if constexpr (2 * kSpan < 8 * sizeof(Mask)) {
    span &= ShiftDown<kSpan>(span);
    LongerRunsBack<2 * kSpan>(runs, span);
  }
}

// The runs of `bits` that end at `seeds` (each seed one of `bits`, the last of its run):
// each step takes in the bits one span further back, the span doubling each time.
// (Masks with no bit in common, here and below, are or-ed where the rules would add
// them: the same.)
template <typename M>
[[gnu::always_inline]] inline M RunsBackFrom(M bits, M seeds) {
  M runs = seeds | (bits & ShiftDown<1>(seeds));  // a seed's byte before it is no seed
  M span = bits & ShiftDown<1>(bits);             // bit i: bits i and i + 1 are both set
  runs |= span & ShiftDown<2>(runs);
  span &= ShiftDown<2>(span);  // bits i to i + 3
  runs |= span & ShiftDown<4>(runs);
  span &= ShiftDown<4>(span);  // bits i to i + 7
  // Runs longer than eight are rare in numbers: more steps take them to the mask's end.
  if (Any(span & ShiftDown<8>(runs))) [[unlikely]] {
    LongerRunsBack<8>(runs, span);
  }
  return runs;
}

/// What the rules that follow runs from a token's start make of a stretch: all but its
/// whole numbers' trailing zeros, which FinishMarks finds back from each token's end.
template <typename M>
struct RunMarks {
  M tokenEnds;     // as BasicStretchMarks
  M tokenStarts;   // as BasicStretchMarks
  M figures;       // the bytes of tokens
  M leftOut;       // figures that do not count but trailing zeros: leading zeros, the zeros
                   // after a point before the first figure, and first points
  M integerZeros;  // as BasicStretchMarks
};

/// The runs of the rules through a stretch. `runs` (a TextCounter::Runs, or its runs as a
/// kernel's lanes carry them) says what the byte before the stretch was, and is left
/// saying what its last byte is.
template <typename M, typename Runs>
[[gnu::always_inline]] inline RunMarks<M> MarkRuns(const BasicStretchMasks<M>& stretch,
                                                   Runs& runs) {
  using Carry = decltype(runs.inToken);
  const M figures = ~stretch.ends;
  const M zeros = stretch.zeros;
  const M points = stretch.points;
  const M figureBefore = ShiftUp(figures, runs.inToken);
  const M starts = figures & ~figureBefore;

  const Carry leadingZeroBefore = runs.leadingZeros;
  const M leadingZeros = RunsFrom(zeros, starts & zeros, runs.leadingZeros);
  // The first byte after the leading zeros, a point included.
  const M firstNonZeros =
      ~(stretch.ends | zeros) & (starts | ShiftUp(leadingZeros, leadingZeroBefore));
  // When that is the point, the integer part is empty or all zeros: the zeros right
  // after the point do not count either.
  const M zeroIntegerPoints = firstNonZeros & points;
  // One carry for both: the byte before is that point, or a zero after it.
  const M fractionZeros =
      zeros & ~Add(zeros, ShiftUp(zeroIntegerPoints, runs.fractionZeros) & zeros, Carry{});
  runs.fractionZeros = CarryOut(zeroIntegerPoints | fractionZeros);
  // Otherwise the integer part runs from that first figure to the first point, which
  // does not count, or to the token's end: a whole number, whose trailing zeros do not
  // count. The carry from each first figure stops at the byte after the integer part:
  // the first point, if it is one.
  const M notPoints = ~(stretch.ends | points);
  const M pastIntegerParts = Add(notPoints, firstNonZeros & ~points, runs.integerPart);
  const M integerParts = notPoints & ~pastIntegerParts;
  runs.integerPart = CarryOut(integerParts);
  const M firstPoints = points & (pastIntegerParts | zeroIntegerPoints);

  runs.inToken = CarryOut(figures);
  return {stretch.ends & figureBefore, starts, figures, leadingZeros | fractionZeros | firstPoints,
          zeros & integerParts};
}

/// The marks of a stretch from its runs: a run of zeros in an integer part that ends at
/// the token's end is its trailing zeros; one that reaches the last byte is left out
/// until the bytes after it say. (The bytes before ends and the last byte are those whose
/// next byte is no figure: past the last byte, the shift brings in none.) `runsBackFrom`
/// is RunsBackFrom, or a kernel's quicker way to the same runs, built for the kernel's
/// processor: this is always inlined into the kernel's code, so that it can be inlined
/// here.
template <typename M, typename RunsBack>
[[gnu::always_inline]] inline BasicStretchMarks<M> FinishMarks(const RunMarks<M>& marks,
                                                               RunsBack runsBackFrom) {
  const M trailingZeros =
      runsBackFrom(marks.integerZeros, marks.integerZeros & ~ShiftDown<1>(marks.figures));
  return {marks.tokenEnds, marks.tokenStarts, marks.figures & ~(marks.leftOut | trailingZeros),
          marks.integerZeros};
}

/// Marks the tokens of a stretch, as MarkRuns and FinishMarks do one after the other.
template <typename M, typename Runs, typename RunsBack>
[[gnu::always_inline]] inline BasicStretchMarks<M> MarkStretch(const BasicStretchMasks<M>& stretch,
                                                               Runs& runs, RunsBack runsBackFrom) {
  return FinishMarks(MarkRuns(stretch, runs), runsBackFrom);
}

}  // namespace stretch_rules
