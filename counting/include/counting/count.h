#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// Returns how many significant figures `token` has, counted on its bytes exactly as
/// typed: only '0' and the first '.' mean anything; every other byte is a figure.
/// The result lies between 0 and the token's length (saturating at INT32_MAX).
std::int32_t CountSignificantFigures(std::string_view token);

/// Input is worked on 64 bytes at a time, each stretch as masks of one bit per byte:
/// bit i stands for byte i of the stretch.
inline constexpr std::size_t kStretchBytes = 64;

struct ByteMasks {
  std::uint64_t ends;    // the bytes that end a token (whitespace and NUL)
  std::uint64_t zeros;   // '0'
  std::uint64_t points;  // '.'
};

/// Marks in `significant`, one word for each of the `count` stretches, the bytes of the
/// tokens in them that are significant figures: a token's count is the number of its
/// bytes marked. Every token must end within the stretches. All tokens are worked on at
/// once, with no branch on what they hold.
void MarkSignificantFigures(const ByteMasks* stretches, std::size_t count,
                            std::uint64_t* significant);

/// What the rules need to know of a token that arrives in pieces, of any length: a few
/// positions instead of its bytes. Start from `TokenTally{}`.
struct TokenTally {
  static constexpr std::uint64_t kNone = UINT64_MAX;

  std::uint64_t length = 0;
  std::uint64_t firstNonZero = kNone;   // the end of the leading zeros
  std::uint64_t point = kNone;          // the first '.'
  std::uint64_t integerEnd = 0;         // one past the last non-zero before the point
  std::uint64_t fractionStart = kNone;  // the first non-zero after the point
};

/// Takes the next `piece` of a token into `tally`.
void TallyPiece(TokenTally& tally, std::string_view piece);

/// The count of a token all of whose pieces `tally` has taken.
std::int32_t CountSignificantFigures(const TokenTally& tally);
