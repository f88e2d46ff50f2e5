// The JavaScript module's way into the C interface (velmora/velmora.h). A text is counted
// through a stream, a piece at a time written at PieceRoom, so that the module's memory
// stays the same size however long the text or its tokens; each piece's answers are read
// back, straight into the arrays the caller gets, before the next is written. A token to
// count or explain whole, or a number to round, is written at TokenRoom.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmora/velmora.h"

namespace {

constexpr std::uint32_t kPieceBytes = 1 << 20;

// What the module reads back after each piece, as 32-bit words: how many of its bytes
// were taken (all, or those before a NUL byte, which ends the text), and the tokens that
// ended in it: their counts, and their starts and ends when asked for, as the numbers
// JavaScript holds them in; and when asked for, the reason of each byte of the piece that
// lies in a token begun in it (0 for any other byte).
struct PieceAnswers {
  std::uint32_t taken;
  std::uint32_t tokens;
  const std::int32_t* counts;
  const double* starts;
  const double* ends;
  const std::uint8_t* reasons;
};

std::vector<char> piece(kPieceBytes);
std::vector<std::int32_t> counts;
std::vector<double> starts;
std::vector<double> ends;
std::vector<std::uint8_t> reasons;  // for the bytes of the piece, when asked for
velmora_stream* stream = nullptr;
std::uint64_t pieceStart = 0;  // where the piece lies in the text
std::uint64_t fed = 0;         // the bytes of the text taken so far
PieceAnswers answers;
std::vector<std::uint8_t> token;  // the token's bytes, then room for their reasons
std::vector<char> rounded(256);   // a number's text, rounded

// Explains each token of `places` that begins in the piece, which then still holds it
// whole; one begun before is explained by the caller, which has the text.
void ExplainInPiece(const velmora_place* places, std::size_t tokens) {
  for (std::size_t at = 0; at < tokens; ++at) {
    if (places[at].start < pieceStart) continue;
    // Within the piece, so less than its size.
    const auto start = static_cast<std::size_t>(places[at].start - pieceStart);
    const auto size = static_cast<std::size_t>(places[at].end - places[at].start);
    velmora_explain(piece.data() + start, size, reasons.data() + start);
  }
}

void TakeTokens(void*, const std::int32_t* handed, const velmora_place* places,
                std::size_t tokens) {
  counts.insert(counts.end(), handed, handed + tokens);
  if (places == nullptr) return;
  for (std::size_t at = 0; at < tokens; ++at) {
    starts.push_back(static_cast<double>(places[at].start));
    ends.push_back(static_cast<double>(places[at].end));
  }
  if (!reasons.empty()) ExplainInPiece(places, tokens);
}

const PieceAnswers* Answers(std::size_t taken) {
  answers = {static_cast<std::uint32_t>(taken),
             static_cast<std::uint32_t>(counts.size()),
             counts.data(),
             starts.data(),
             ends.data(),
             reasons.data()};
  return &answers;
}

void ClearAnswers() {
  counts.clear();
  starts.clear();
  ends.clear();
}

}  // namespace

extern "C" {

/// Where each piece of a text is written, and how many bytes it holds.
char* PieceRoom() { return piece.data(); }
std::uint32_t PieceBytes() { return kPieceBytes; }

/// Starts a text, its places given too when `withPlaces`, and with `withReasons` also the
/// reasons of the bytes of its tokens (which needs their places). Returns false when there
/// is no memory for it.
bool StartText(bool withPlaces, bool withReasons) {
  velmora_stream_free(stream);
  stream = velmora_stream_create(TakeTokens, nullptr, withPlaces ? VELMORA_PLACES : 0);
  pieceStart = 0;
  fed = 0;
  if (withReasons) {
    reasons.resize(kPieceBytes);
  } else {
    reasons.clear();
  }
  return stream != nullptr;
}

/// Counts the next `size` bytes written at PieceRoom.
const PieceAnswers* FeedPiece(std::uint32_t size) {
  ClearAnswers();
  std::fill_n(reasons.begin(), std::min<std::size_t>(size, reasons.size()), 0);
  pieceStart = fed;
  const std::size_t taken = velmora_stream_feed(stream, piece.data(), size);
  fed += taken;
  return Answers(taken);
}

/// Ends the text: its last token is counted, and explained when it began in the last
/// piece, whose reasons are then complete.
const PieceAnswers* FinishText() {
  ClearAnswers();
  velmora_stream_finish(stream);
  velmora_stream_free(stream);
  stream = nullptr;
  return Answers(0);
}

/// Room for a token of `size` bytes, and after it for the reason of each byte. It only
/// grows: the module writes short tokens straight into it.
std::uint8_t* TokenRoom(std::uint32_t size) {
  const std::size_t bytes =
      std::max<std::size_t>(2 * static_cast<std::size_t>(size) + 1, 2 * 256 + 1);
  if (token.size() < bytes) token.resize(bytes);
  return token.data();
}

/// How many bytes of a token the room holds now.
std::uint32_t TokenRoomBytes() { return static_cast<std::uint32_t>((token.size() - 1) / 2); }

/// The figures of the number of `size` bytes written at TokenRoom (velmora_count_number).
std::int32_t CountNumber(std::uint32_t size) {
  return velmora_count_number(reinterpret_cast<const char*>(token.data()), size);
}

/// Rounds the number of `size` bytes written at TokenRoom to `figures` figures (a whole
/// number, as JavaScript holds it), ties to even with `flags` VELMORA_TIES_TO_EVEN, into
/// RoundedRoom: returns its length, or the C interface's error (negative). A text longer
/// than `most` bytes is not written, only its length returned.
double RoundToken(std::uint32_t size, double figures, unsigned flags, double most) {
  const char* number = reinterpret_cast<const char*>(token.data());
  const auto asked = static_cast<std::int64_t>(figures);
  const std::int64_t length =
      velmora_round(number, size, asked, flags, rounded.data(), rounded.size());
  if (length > static_cast<std::int64_t>(rounded.size()) && static_cast<double>(length) <= most) {
    rounded.resize(static_cast<std::size_t>(length));
    velmora_round(number, size, asked, flags, rounded.data(), rounded.size());
  }
  return static_cast<double>(length);
}

/// Where RoundToken writes.
char* RoundedRoom() { return rounded.data(); }

/// How rounding the number at TokenRoom goes (velmora_explain_round), as the numbers
/// JavaScript holds: its text's length (or the error), then the fields of a
/// velmora_rounding in their order.
const double* ExplainRoundToken(std::uint32_t size, double figures, unsigned flags) {
  static double explained[8];
  velmora_rounding how{};
  explained[0] =
      static_cast<double>(velmora_explain_round(reinterpret_cast<const char*>(token.data()), size,
                                                static_cast<std::int64_t>(figures), flags, &how));
  const std::int64_t fields[] = {how.first, how.added,   how.carried, how.decider,
                                 how.place, how.outcome, how.form};
  for (std::size_t i = 0; i < 7; ++i) explained[i + 1] = static_cast<double>(fields[i]);
  return explained;
}

/// The count of the `size` bytes written at TokenRoom; with `explain`, also the reason of
/// each, written after them.
std::int32_t CountToken(std::uint32_t size, bool explain) {
  const char* bytes = reinterpret_cast<const char*>(token.data());
  return explain ? velmora_explain(bytes, size, token.data() + size) : velmora_count(bytes, size);
}

}  // extern "C"
