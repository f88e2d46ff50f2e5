#pragma once

// Many tokens counted one by one, as a column's cells are, written once over a scan kernel
// `K` and included by block_loop.h after its entries. Counted plainly, each costs a call and the
// processor's wrong guesses at its bytes; here the tokens are copied one after another, each
// followed by a space, into a piece of text that the kernel counts as it counts any text. A token
// that a text could not hold as one (the empty token, one with whitespace, NUL or another
// byte below '!') or longer than kLongToken is counted plainly, a "0" in its place.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kernel.h"
#include "velmora/engine.h"

namespace {

// The longest token copied into a piece; a kernel's own copy takes those of up to its
// kOwnCopyBytes.
inline constexpr std::size_t kLongToken = 64;

// How many bytes of text a piece holds, with room past its end for a copy's last stores,
// and tokens at most: a piece stays at hand in the processor's cache.
inline constexpr std::size_t kPieceBytes = 16 << 10;
inline constexpr std::size_t kPieceRoom = kPieceBytes + kLongToken + 8;
inline constexpr std::size_t kPieceTokens = kPieceBytes / 2;

// The 8 (or 4) bytes at `bytes`, the first in the lowest byte.
template <typename Word>
inline std::uint64_t LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof word == 8) word = __builtin_bswap64(word);
    if constexpr (sizeof word == 4) word = __builtin_bswap32(word);
  }
  return word;
}

inline void StoreWord(std::uint64_t word, char* bytes) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, sizeof word);
}

// `a` where `condition` holds, else `b`, by a mask: a compiler may make a branch of `?:`,
// which the processor would guess wrong on texts of varied lengths.
template <typename Unsigned>
inline Unsigned Select(bool condition, Unsigned a, Unsigned b) {
  const Unsigned mask = Unsigned{0} - static_cast<Unsigned>(condition);
  return (a & mask) | (b & ~mask);
}

inline const char* Select(bool condition, const char* a, const char* b) {
  return reinterpret_cast<const char*>(
      Select(condition, reinterpret_cast<std::uintptr_t>(a), reinterpret_cast<std::uintptr_t>(b)));
}

// What a form's reads read where the text is too short for them.
inline constexpr char kNoBytes[8] = {};

inline std::uint64_t ByteAt(const char* at) { return static_cast<unsigned char>(*at); }

// Whether a byte of `word` lies below '!': whitespace, NUL, or another control byte.
inline bool AnyBelowBang(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  return ((word - kOnes * '!') & ~word & kOnes * 0x80) != 0;
}

// Copies a token of 1 to 16 bytes to `at`; false when it holds a byte below '!'. It is read
// as its first eight bytes and its last eight, which overlap; one shorter than eight as two
// reads of four that overlap, or (shorter than four) as its first, middle and last byte.
// Each form reads from the token where it is long enough for it and from kNoBytes
// otherwise, and the one taken is chosen by its length without a branch.
inline bool CopyShortToken(const char* token, std::size_t length, char* at) {
  const bool eight = length >= 8;
  const bool four = length >= 4;
  const char* from8 = Select(eight, token, kNoBytes);
  const char* from4 = Select(four, token, kNoBytes);
  const char* from1 = Select(length > 0, token, kNoBytes);
  // Where each form's last read lies, within its own lengths (0 where another is taken).
  const std::size_t back8 = Select<std::size_t>(eight, length - 8, 0);
  const std::size_t back4 = Select<std::size_t>(four && !eight, length - 4, 0);
  const std::size_t back1 = Select<std::size_t>(length > 0 && !four, length - 1, 0);
  const std::uint64_t fours =
      LoadWord<std::uint32_t>(from4) | LoadWord<std::uint32_t>(from4 + back4) << 8 * back4;
  const std::uint64_t ones = ByteAt(from1) | ByteAt(from1 + back1 / 2) << 8 * (back1 / 2) |
                             ByteAt(from1 + back1) << 8 * back1;
  const std::uint64_t first =
      Select(eight, LoadWord<std::uint64_t>(from8), Select(four, fours, ones));
  const std::uint64_t last = Select(eight, LoadWord<std::uint64_t>(from8 + back8), first);
  // The bytes past a token shorter than eight are taken as none below '!'.
  const std::uint64_t past = Select<std::uint64_t>(eight, 0, ~std::uint64_t{0} << 8 * (length & 7));
  StoreWord(first, at);
  StoreWord(last, at + back8);
  return !AnyBelowBang(first | past) && !AnyBelowBang(last | past);
}

// Copies a token of 17 to kLongToken bytes as CopyShortToken does, eight bytes at a time,
// the last eight overlapping those before.
inline bool CopyLongToken(const char* token, std::size_t length, char* at) {
  bool fits = true;
  for (std::size_t from = 0; from < length; from += 8) {
    const std::size_t start = std::min(from, length - 8);
    const std::uint64_t word = LoadWord<std::uint64_t>(token + start);
    fits = fits && !AnyBelowBang(word);
    StoreWord(word, at + start);
  }
  return fits;
}

// Copies a token of 1 to kLongToken bytes to `at`, with the kernel's own copy where it has
// one; false when it holds a byte below '!'. Up to kLongToken + 8 bytes from `at` may be
// written over.
template <ScanKernel K>
inline bool CopyToken(const char* token, std::size_t length, char* at) {
  if constexpr (K::kOwnTokenCopy) {
    if (length <= K::kOwnCopyBytes) return K::CopyToken(token, length, at);
  }
  return length <= 16 ? CopyShortToken(token, length, at) : CopyLongToken(token, length, at);
}

// A piece of the text: tokens `first` to `end` of the column, in order, "0" standing in
// for each of those counted plainly, which `plain` lists (each less `first`).
struct TokenPiece {
  char bytes[kPieceRoom];
  std::size_t size = 0;
  std::size_t first = 0;
  std::size_t end = 0;
  std::uint16_t plain[kPieceTokens];
  std::size_t plainTokens = 0;
};
static_assert(kPieceTokens <= 65536);

// Fills `piece` with the column's tokens from `first` on, as many as it holds. Where each
// token goes in the piece follows from the lengths alone, so that the copy of one never
// waits for the test of the one before.
template <ScanKernel K>
void FillPiece(const char* const* tokens, const std::size_t* lengths, std::size_t count,
               std::size_t first, TokenPiece& piece) {
  std::size_t size = 0;
  std::size_t plain = 0;
  std::size_t i = first;
  for (; i < count && i - first < kPieceTokens && size <= kPieceBytes - kLongToken - 1; ++i) {
    const std::size_t length = lengths[i];
    const bool copied = length - 1 < kLongToken;  // neither empty nor too long
    char* at = piece.bytes + size;
    if (!copied || !CopyToken<K>(tokens[i], length, at)) {
      std::memset(at, ' ', copied ? length : 1);
      at[0] = '0';
      piece.plain[plain++] = static_cast<std::uint16_t>(i - first);
    }
    const std::size_t taken = copied ? length : 1;
    at[taken] = ' ';
    size += taken + 1;
  }
  piece.size = size;
  piece.first = first;
  piece.end = i;
  piece.plainTokens = plain;
}

// Hands the counts of a piece's tokens, in order, to the column's.
inline void TakeColumnCounts(void* context, const std::int32_t* counts, const TokenPlace*,
                             std::size_t tokens) {
  std::int32_t*& into = *static_cast<std::int32_t**>(context);
  std::memcpy(into, counts, tokens * sizeof *counts);
  into += tokens;
}

template <ScanKernel K>
void CountEachTokenEntry(const char* const* tokens, const std::size_t* lengths, std::size_t count,
                         std::int32_t* counts) {
  TokenPiece piece;
  for (std::size_t first = 0; first < count; first = piece.end) {
    FillPiece<K>(tokens, lengths, count, first, piece);
    std::int32_t* into = counts + piece.first;
    const TokenSink sink{TakeColumnCounts, &into, false};
    TextCounter counter{};  // each piece a text of its own, ended by its last space
    CountPieceEntry<K>(counter, piece.bytes, piece.size, sink);
    for (std::size_t j = 0; j < piece.plainTokens; ++j) {
      const std::size_t token = piece.first + piece.plain[j];
      counts[token] =
          lengths[token] == 0
              ? 0
              : CountSignificantFigures(std::string_view(tokens[token], lengths[token]));
    }
  }
}

}  // namespace
