#pragma once

// The rules on a chunk's masks (the words are block_loop.h's), written once for a `Mask`
// and for `Lanes`, several chunks at once. Runs from a token's start are found by a
// carry, as when adding; runs back from its end by doubling shifts.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

using Mask = std::uint64_t;

/// Popcount in plain arithmetic, for processors without an instruction for it.
inline unsigned PopcountInArithmetic(Mask bits) {
  bits = bits - (bits >> 1 & 0x5555555555555555);
  bits = (bits & 0x3333333333333333) + (bits >> 2 & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<unsigned>(bits * 0x0101010101010101 >> 56);
}

/// For each byte value: `each`, in the byte of each bit's place, how many bits are set up
/// to that one; `all`, its popcount in every byte. A running count without popcount.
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

/// A chunk as its classification leaves it; `M` a `Mask`, or `Lanes` of several chunks.
template <typename M>
struct ChunkMasks {
  M ends;    // whitespace
  M zeros;   // '0'
  M points;  // '.'
};

/// What the rules make of a chunk.
template <typename M>
struct ChunkMarks {
  M tokenEnds;
  M tokenStarts;
  M significant;   // the bytes that count, but open zeros
  M integerZeros;  // the zeros of integer parts, open zeros among them
};

/// What the byte before a chunk was, for the runs that go on from it: each 0 or 1 in a
/// `Mask`, or the last bit of each lane.
template <typename M>
struct Runs {
  M inToken;        // a byte of a token
  M leadingZeros;   // one of its leading zeros
  M fractionZeros;  // its point after an empty or zero integer part, or a zero after that
  M integerPart;    // in its integer part, from the first figure
};

// What the rules ask of a mask beyond and, or and not; lanes.h gives the same for lanes.
/// `a + b + carry`, `carry` 0 or 1.
inline Mask Add(Mask a, Mask b, Mask carry) { return a + b + carry; }
/// Each bit moved up a byte, `bitIn` (0 or 1) into the first.
inline Mask ShiftUp(Mask bits, Mask bitIn) { return (bits << 1) + bitIn; }
/// Each bit moved `kBytes` bytes down.
template <unsigned kBytes>
inline Mask ShiftDown(Mask bits) {
  return bits >> kBytes;
}
inline bool Any(Mask bits) { return bits != 0; }
/// The last byte's bit, as Add's `carry` and ShiftUp's `bitIn` take it in the next chunk.
inline Mask CarryOut(Mask bits) { return bits >> 63; }

// The runs of `bits` from `seeds` (each one of `bits`), or from the first byte where
// `runsIn` says a run goes on: a seed's carry runs through its run and stops past it.
template <typename M, typename Carry>
[[gnu::always_inline]] inline M RunsFrom(M bits, M seeds, Carry& runsIn) {
  const M runs = bits & ~Add(bits, seeds, runsIn);
  runsIn = CarryOut(runs);
  return runs;
}

// The steps of RunsBackFrom past a span of eight, each doubling it.
template <unsigned kSpan, typename M>
[[gnu::always_inline]] inline void LongerRunsBack(M& runs, M& span) {
  runs |= span & ShiftDown<kSpan>(runs);
  if constexpr (2 * kSpan < 8 * sizeof(Mask)) {
    span &= ShiftDown<kSpan>(span);
    LongerRunsBack<2 * kSpan>(runs, span);
  }
}

/// The runs of `bits` that end at `seeds` (each the last bit of its run): each step takes
/// in the bits one span further back, the span doubling. (Masks that share no bit are
/// or-ed where the rules would add them.)
template <typename M>
[[gnu::always_inline]] inline M RunsBackFrom(M bits, M seeds) {
  M runs = seeds | (bits & ShiftDown<1>(seeds));
  M span = bits & ShiftDown<1>(bits);  // bit i: bits i and i + 1 are both set
  runs |= span & ShiftDown<2>(runs);
  span &= ShiftDown<2>(span);  // bits i to i + 3
  runs |= span & ShiftDown<4>(runs);
  span &= ShiftDown<4>(span);  // bits i to i + 7
  // Runs longer than eight are rare in numbers.
  if (Any(span & ShiftDown<8>(runs))) [[unlikely]] {
    LongerRunsBack<8>(runs, span);
  }
  return runs;
}

/// What the runs from a token's start make of a chunk: all but its whole numbers'
/// trailing zeros, which FinishMarks finds back from each token's end.
template <typename M>
struct RunMarks {
  M tokenEnds;
  M tokenStarts;
  M tokenBytes;
  M leftOut;  // leading zeros, zeros after the point before the first figure, first points
  M integerZeros;
};

/// The runs of the rules through a chunk. `runs` says what the byte before the chunk
/// was, and is left saying what its last byte is.
template <typename M>
[[gnu::always_inline]] inline RunMarks<M> MarkRuns(const ChunkMasks<M>& chunk, Runs<M>& runs) {
  const M tokenBytes = ~chunk.ends;
  const M zeros = chunk.zeros;
  const M points = chunk.points;
  const M tokenByteBefore = ShiftUp(tokenBytes, runs.inToken);
  const M starts = tokenBytes & ~tokenByteBefore;

  const M leadingZeroBefore = runs.leadingZeros;
  const M leadingZeros = RunsFrom(zeros, starts & zeros, runs.leadingZeros);
  // The first byte after the leading zeros, a point included.
  const M firstNonZeros =
      ~(chunk.ends | zeros) & (starts | ShiftUp(leadingZeros, leadingZeroBefore));
  // Where that is the point, the integer part is empty or zero, and so are the zeros
  // right after the point (one carry for both).
  const M zeroIntegerPoints = firstNonZeros & points;
  const M fractionZeros =
      zeros & ~Add(zeros, ShiftUp(zeroIntegerPoints, runs.fractionZeros) & zeros, M{});
  runs.fractionZeros = CarryOut(zeroIntegerPoints | fractionZeros);
  // Otherwise the integer part runs from that first figure to the first point or the
  // token's end: the carry from each first figure stops just past it.
  const M notPoints = ~(chunk.ends | points);
  const M pastIntegerParts = Add(notPoints, firstNonZeros & ~points, runs.integerPart);
  const M integerParts = notPoints & ~pastIntegerParts;
  runs.integerPart = CarryOut(integerParts);
  const M firstPoints = points & (pastIntegerParts | zeroIntegerPoints);

  runs.inToken = CarryOut(tokenBytes);
  return {chunk.ends & tokenByteBefore, starts, tokenBytes,
          leadingZeros | fractionZeros | firstPoints, zeros & integerParts};
}

/// The marks of a chunk from its runs: an integer part's zeros that end at the token's
/// end are trailing zeros; those at the chunk's end stay open. `runsBackFrom` is
/// RunsBackFrom or the kernel's own.
template <typename M, typename RunsBack>
[[gnu::always_inline]] inline ChunkMarks<M> FinishMarks(const RunMarks<M>& marks,
                                                        RunsBack runsBackFrom) {
  const M trailingZeros =
      runsBackFrom(marks.integerZeros, marks.integerZeros & ~ShiftDown<1>(marks.tokenBytes));
  return {marks.tokenEnds, marks.tokenStarts, marks.tokenBytes & ~(marks.leftOut | trailingZeros),
          marks.integerZeros};
}

}  // namespace
