#pragma once

#include <cstdint>
#include <string_view>

/// Returns how many significant figures `token` has, counted on its bytes exactly as
/// typed: only '0' and the first '.' mean anything; every other byte is a figure.
/// The result lies between 0 and the token's length (saturating at INT32_MAX).
std::int32_t CountSignificantFigures(std::string_view token);

/// A token of fewer than 64 bytes, as one bit per byte: bit i stands for byte i. Bits
/// at and past `length` may be anything.
struct TokenMasks {
  std::uint64_t zeros;   // the bytes that are '0'
  std::uint64_t points;  // the bytes that are '.'
  unsigned length;       // below 64
};

/// The same count, worked out on the masks of a short token without a branch on what
/// it holds: in a mix of tokens, such branches would mostly be guessed wrongly.
std::int32_t CountSignificantFigures(TokenMasks token);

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
