#pragma once

// The significant-figure counter: the rules stated plainly for one token, and the same
// rules worked on whole blocks of input at once, from masks of their bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// Returns how many significant figures `token` has, counted on its bytes exactly as
/// typed: only '0' and the first '.' mean anything; every other byte is a figure.
/// The result lies between 0 and the token's length (saturating at INT32_MAX).
std::int32_t CountSignificantFigures(std::string_view token);

/// Why a byte of a token counts or not; the values are the C interface's.
enum class ByteReason : std::uint8_t {
  kDigit = 1,           // counts: a digit
  kOther = 2,           // counts: any other byte, as typed
  kLeadingZero = 3,     // a zero before the first figure
  kZeroAfterPoint = 4,  // a zero after the point, before the first figure, the part
                        // before the point empty or zero
  kTrailingZero = 5,    // a trailing zero of a whole number
  kPoint = 6,           // the first point
};

/// Writes why each byte of `token` counts or not to `reasons` (one for each byte), and
/// returns its count, as `CountSignificantFigures`.
std::int32_t ExplainSignificantFigures(std::string_view token, ByteReason* reasons);

// --- whole blocks

/// A block is worked on 64 bytes at a time, each stretch as masks of one bit per byte:
/// bit i stands for byte i of the stretch.
inline constexpr std::size_t kStretchBytes = 64;

/// Which bytes of a stretch end a token (the caller's rule), are '0' and are '.'.
struct ByteMasks {
  std::uint64_t ends;
  std::uint64_t zeros;
  std::uint64_t points;
};

/// A token that runs on past the end of its block, as far as it has come: a few
/// positions instead of its bytes, so that a token of any length is counted in constant
/// memory. `length` is 0 when no token runs on.
struct RunningToken {
  static constexpr std::uint64_t kNone = UINT64_MAX;

  std::uint64_t length = 0;
  std::uint64_t firstNonZero = kNone;   // the end of the leading zeros
  std::uint64_t point = kNone;          // the first '.'
  std::uint64_t integerEnd = 0;         // one past the last non-zero before the point
  std::uint64_t fractionStart = kNone;  // the first non-zero after the point
};

/// Where the counting of a block stands from one stretch to the next.
struct StretchCount {
  std::size_t marked = 0;         // significant bytes in the stretches before
  std::size_t counted = 0;        // of those, up to the end of the last token counted
  std::uint64_t tokenRunsIn = 0;  // 1 when a token runs into the stretch from before it
};

/// Gets a block of `size` bytes ready to be counted stretch by stretch: marks in
/// `significant` (one word a stretch) the bytes of its tokens that are significant
/// figures. `masks` holds a stretch for every 64 of the bytes and one more; the bytes
/// from `size` on are not looked at. The token in `running` goes on at the block's
/// first byte and is counted where it ends. Unless the block is the `last`, a token
/// that reaches `size` is not counted but taken into `running`. Rewrites the masks'
/// ends beyond the block's tokens, and returns the count to start from.
StretchCount MarkBlock(RunningToken& running, ByteMasks* masks, std::size_t size, bool last,
                       std::uint64_t* significant);

/// How many stretches of a block of `size` bytes `MarkBlock` reads and marks.
constexpr std::size_t StretchesOf(std::size_t size) { return size / kStretchBytes + 1; }

/// Counts the tokens that end in one stretch of a block made ready by `MarkBlock`, in
/// order: `onToken(end, count)` for each, `end` being the index in the stretch of the
/// byte after it. `bitsSet` counts the bits of a mask, in the processor's quickest way.
template <typename BitsSet, typename OnToken>
[[gnu::always_inline]] inline void CountStretch(const ByteMasks& masks, std::uint64_t significant,
                                                StretchCount& count, BitsSet bitsSet,
                                                OnToken onToken) {
  const std::uint64_t figures = ~masks.ends;
  std::uint64_t tokenEnds = masks.ends & (figures << 1 | count.tokenRunsIn);
  // Kept at hand: written through what `onToken` writes to, they might be taken to change.
  const std::size_t marked = count.marked;
  std::size_t counted = count.counted;
  for (; tokenEnds != 0; tokenEnds &= tokenEnds - 1) {
    const std::size_t upToEnd = marked + bitsSet(significant & ((tokenEnds & -tokenEnds) - 1));
    onToken(static_cast<unsigned>(std::countr_zero(tokenEnds)),
            static_cast<std::int32_t>(upToEnd - counted));
    counted = upToEnd;
  }
  count = {marked + bitsSet(significant), counted, figures >> 63};
}
