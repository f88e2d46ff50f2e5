#pragma once

// Texts counted by the engine in pieces cut anywhere, with any kernel, and the same texts
// counted token by token with the plain rules: what the tests compare.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "velmora/engine.h"

struct CountedToken {
  std::uint64_t start;
  std::uint64_t end;
  std::int32_t count;

  bool operator==(const CountedToken&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CountedToken& token) {
  return out << "[" << token.start << ", " << token.end << "): " << token.count;
}

/// What the engine makes of `text`.
struct CountedText {
  std::vector<CountedToken> tokens;
  std::uint64_t taken;  // up to a NUL byte, or all of it

  bool operator==(const CountedText&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CountedText& text) {
  out << "taken " << text.taken << ":";
  for (const CountedToken& token : text.tokens) out << " " << token;
  return out;
}

/// The tokens of `text` and their counts, found plainly, byte by byte.
inline CountedText PlainlyCounted(std::string_view text) {
  CountedText counted{{}, text.size()};
  const auto endsAToken = [](char byte) {
    return byte == '\0' || byte == ' ' || (byte >= '\t' && byte <= '\r');
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !endsAToken(text[i])) continue;
    if (i > start) {
      counted.tokens.push_back({start, i, CountSignificantFigures(text.substr(start, i - start))});
    }
    if (i < text.size() && text[i] == '\0') {
      counted.taken = i;
      break;
    }
    start = i + 1;
  }
  return counted;
}

/// Keeps the tokens the engine hands over, with their places.
inline void CollectTokens(void* context, const std::int32_t* counts, const TokenPlace* places,
                          std::size_t tokens) {
  auto& collected = *static_cast<std::vector<CountedToken>*>(context);
  for (std::size_t i = 0; i < tokens; ++i) {
    collected.push_back({places[i].start, places[i].end, counts[i]});
  }
}

inline TokenSink Collect(std::vector<CountedToken>* tokens) {
  return {CollectTokens, tokens, true};
}

/// What the engine makes of `text` with `kernel`, given in pieces cut at `cuts`
/// (ascending places in it), and finished.
inline CountedText CountedInPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                                   const Kernel& kernel) {
  CountedText counted{{}, 0};
  TextCounter counter = StartText(kernel);
  std::size_t from = 0;
  for (std::size_t piece = 0; piece <= cuts.size(); ++piece) {
    const std::size_t to = piece < cuts.size() ? cuts[piece] : text.size();
    counted.taken += CountPiece(counter, text.data() + from, to - from, Collect(&counted.tokens));
    from = to;
  }
  FinishText(counter, Collect(&counted.tokens));
  return counted;
}

/// The same, in pieces of `pieceSize` bytes.
inline CountedText CountedInPiecesOf(std::string_view text, std::size_t pieceSize,
                                     const Kernel& kernel) {
  std::vector<std::size_t> cuts;
  for (std::size_t cut = pieceSize; cut < text.size(); cut += pieceSize) cuts.push_back(cut);
  return CountedInPieces(text, cuts, kernel);
}
