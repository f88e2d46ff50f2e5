// Many tokens counted one by one, as a column's cells are. Counted plainly, each costs a
// call and the processor's wrong guesses at its bytes; here the tokens are written one
// after another, each followed by a space, into a text that the kernels count as they
// count any text. A token that a text could not hold as one (the empty token, one with
// whitespace or NUL in it) or longer than a stretch is counted plainly.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "velmora/engine.h"

namespace {

// The bytes of memory a `Word` holds (8 or 4), the first in its lowest byte.
template <typename Word>
std::uint64_t Load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof word == 8) word = __builtin_bswap64(word);
    if constexpr (sizeof word == 4) word = __builtin_bswap32(word);
  }
  return word;
}

void Store(std::uint64_t word, char* bytes) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, sizeof word);
}

// Whether a byte of `word` is whitespace or NUL, or any other byte below '!' (which a
// token may hold as a figure, and is then counted plainly too).
bool AnyBelowBang(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  return ((word - kOnes * '!') & ~word & kOnes * 0x80) != 0;
}

// Tokens shorter than this are written into the text; longer ones counted plainly.
constexpr std::size_t kShortBytes = 64;

// How many bytes of text a piece holds, and tokens at most: pieces of the text stay at
// hand in the processor's cache.
constexpr std::size_t kPieceBytes = 16 << 10;
constexpr std::size_t kPieceTokens = kPieceBytes / 2;

// A piece of the text, and which token each of its tokens is.
struct Piece {
  char bytes[kPieceBytes + 8];  // room for a word written past the last token
  std::size_t size = 0;
  std::size_t tokens[kPieceTokens];
};

// Writes `token` at `at`, followed by a space; false when a text would not hold it as
// one token. Its bytes are read a word at a time, without a byte past them:
// eight at a time, the last eight overlapping those before, and a token shorter than
// eight in two pieces of four that overlap, or byte by byte.
bool Place(const char* token, std::size_t length, char* at) {
  if (length >= 8) {
    for (std::size_t from = 0; from < length; from += 8) {
      const std::size_t start = std::min(from, length - 8);
      const std::uint64_t word = Load<std::uint64_t>(token + start);
      if (AnyBelowBang(word)) return false;
      Store(word, at + start);
    }
  } else {
    std::uint64_t word = 0;
    if (length >= 4) {
      word = Load<std::uint32_t>(token) | Load<std::uint32_t>(token + length - 4)
                                              << 8 * (length - 4);
    } else {
      for (std::size_t i = 0; i < length; ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(token[i])} << 8 * i;
      }
    }
    // The bytes past the token taken as no whitespace for the test.
    if (length == 0 || AnyBelowBang(word | ~std::uint64_t{0} << 8 * length)) return false;
    Store(word, at);
  }
  at[length] = ' ';
  return true;
}

// Hands the counts of a piece's tokens to the tokens they are.
struct CountsOfPiece {
  const Piece* piece;
  std::int32_t* counts;
  std::size_t handed;
};

void TakeCounts(void* context, const std::int32_t* counts, const TokenPlace*, std::size_t tokens) {
  CountsOfPiece& into = *static_cast<CountsOfPiece*>(context);
  for (std::size_t i = 0; i < tokens; ++i)
    into.counts[into.piece->tokens[into.handed++]] = counts[i];
}

void CountPieceOfTokens(const Piece& piece, std::int32_t* counts) {
  TextCounter counter = StartText();
  CountsOfPiece into{&piece, counts, 0};
  const TokenSink sink{TakeCounts, &into, false};
  CountPiece(counter, piece.bytes, piece.size, sink);
  FinishText(counter, sink);
}

}  // namespace

void CountEachToken(const char* const* tokens, const std::size_t* lengths, std::size_t count,
                    std::int32_t* counts) {
  Piece piece;
  // Kept here, where the compiler holds them in registers, and given to the piece when it
  // is counted.
  std::size_t size = 0;
  std::size_t held = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = lengths[i];
    if (length >= kShortBytes || !Place(tokens[i], length, piece.bytes + size)) {
      counts[i] = length == 0 ? 0 : CountSignificantFigures(std::string_view(tokens[i], length));
      continue;
    }
    size += length + 1;
    piece.tokens[held++] = i;
    if (held == kPieceTokens || size > kPieceBytes - kShortBytes - 1) {
      piece.size = size;
      CountPieceOfTokens(piece, counts);
      size = 0;
      held = 0;
    }
  }
  piece.size = size;
  if (held > 0) CountPieceOfTokens(piece, counts);
}
