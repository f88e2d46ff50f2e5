#pragma once

// The counting engine's C++ interface: the rules for one token, and the counting of whole
// texts, given in pieces of any size, by the quickest scan kernel the processor runs. It
// knows nothing of the program that calls it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// --- one token, plainly: the statement of the rules every faster form is checked against

/// Returns how many significant figures `token` has, counted on its bytes exactly as
/// typed: only '0' and the first '.' mean anything; every other byte is a figure.
/// The result lies between 0 and the token's length (saturating at INT32_MAX).
std::int32_t CountSignificantFigures(std::string_view token);

/// Why a byte of a token counts or not; the values are the C interface's.
enum class ByteReason : std::uint8_t {
  kDigit = 1,           // counts: a digit
  kOther = 2,           // counts: any other byte, as typed
  kLeadingZero = 3,     // a zero before the first figure
  kZeroAfterPoint = 4,  // a zero after the point and before the first figure, the part
                        // before the point empty or zero
  kTrailingZero = 5,    // a trailing zero of a whole number
  kPoint = 6,           // the first point
};

/// Writes why each byte of `token` counts or not to `reasons` (one for each byte), and
/// returns its count, as `CountSignificantFigures`.
std::int32_t ExplainSignificantFigures(std::string_view token, ByteReason* reasons);

// --- the scan kernels

/// The parts a kernel has of its own, beyond the block loop's plain form of each step;
/// engine/kernel.h says what each is.
enum KernelFeature : unsigned {
  kOwnWhitespace = 1u << 0,
  kOwnClassify = 1u << 1,
  kOwnRunsBack = 1u << 2,
  kListsByRunningCount = 1u << 3,
  kOwnListing = 1u << 4,
  kWritesEight = 1u << 5,
  kWritesSixteen = 1u << 6,
  kRunsAhead = 1u << 7,
  kOwnLeadingOnes = 1u << 8,
  kOwnTokenCopy = 1u << 9,
};

struct KernelEntries;  // a kernel's entry points: the engine's own

/// One scan kernel of this build.
struct Kernel {
  const char* name;
  bool (*runsHere)();  // whether the processor has what it uses
  const KernelEntries* entries;
};

/// The parts `kernel` has of its own (KernelFeature bits).
unsigned KernelFeatures(const Kernel& kernel);

/// How many chunks of 64 bytes `kernel` marks at once.
unsigned KernelMarkingLanes(const Kernel& kernel);

/// The kernels this build has, the quickest first; the last is the portable one, which
/// runs anywhere and is the reference for the others.
std::span<const Kernel> Kernels();

/// The quickest kernel the processor runs, chosen once (or the one a test build is pinned
/// to).
const Kernel& ChosenKernel();

// --- texts

/// Where the counting of a text stands between two pieces: a few numbers, whatever the
/// length of the token that runs on from one piece into the next.
struct TextCounter {
  const Kernel* kernel;
  std::uint64_t state[10];  // the engine's own
};

/// A text to be counted with `kernel`, none of it given yet.
TextCounter StartText(const Kernel& kernel = ChosenKernel());

/// Where a token lies in its text: its first byte and one past its last.
struct TokenPlace {
  std::uint64_t start;
  std::uint64_t end;
};

/// Takes the tokens counted, a batch at a time, in order: their counts, and their places
/// where the sink asks for them (else null). The arrays are good only during the call.
struct TokenSink {
  void (*take)(void* context, const std::int32_t* counts, const TokenPlace* places,
               std::size_t tokens);
  void* context;
  bool places;
};

/// Counts the next `size` bytes of the text and hands each token that ends in them to
/// `sink`. Whitespace (space, \t to \r) ends a token, and a NUL byte the text: returns
/// the bytes taken, all of them or those before the NUL, none once the text has ended.
std::size_t CountPiece(TextCounter& counter, const char* bytes, std::size_t size,
                       const TokenSink& sink);

/// Ends the text: its last token, if one runs on, is handed to `sink`.
void FinishText(TextCounter& counter, const TokenSink& sink);

/// Counts each of `count` tokens, token i the `lengths[i]` bytes at `tokens[i]`, into
/// `counts[i]`, as `CountSignificantFigures` counts it: a token of up to 64 bytes copied,
/// a space after it, into a text that `kernel` counts.
void CountEachToken(const char* const* tokens, const std::size_t* lengths, std::size_t count,
                    std::int32_t* counts, const Kernel& kernel = ChosenKernel());

// --- counts as text

/// What is written after each count (up to five bytes: a line end and a prompt, say),
/// made once by `MakeCountText`.
struct CountText {
  char after[8];  // then zeros
  std::uint8_t size;
  std::uint64_t shortTexts[100];  // the engine's own: each count below 100 and `after`
};

/// The text `after` (at most five bytes) to be written after each count.
CountText MakeCountText(std::string_view after);

/// How many bytes past the end of its text a writing of counts may write over.
inline constexpr std::size_t kCountTextSpill = 64;

/// Writes `count` in decimal and `text.after` after it at `into`; returns where it ends.
char* WriteCount(std::int32_t count, const CountText& text, char* into);

/// Writes each of `counts` as `WriteCount` does, one after another from `into` on, with
/// the vectors of `kernel`; returns where the text ends.
char* WriteCounts(const Kernel& kernel, std::span<const std::int32_t> counts, const CountText& text,
                  char* into);

/// What `CountPieceAsText` gives back.
struct PieceAsText {
  std::size_t taken;  // the bytes taken, as CountPiece gives them
  char* end;          // where the text written ends
  bool found;         // `look` lies in the bytes taken
};

/// Counts the next `size` bytes as `CountPiece` does and writes each token's count as
/// `WriteCounts` does, from `into` on; where `look` is not NUL, says whether it lies in
/// the bytes taken, as they are counted.
PieceAsText CountPieceAsText(TextCounter& counter, const char* bytes, std::size_t size,
                             const CountText& text, char* into, char look = '\0');

/// Where the first `byte` lies in the `size` bytes from `bytes`, or `size`: found with
/// the chosen kernel's vectors.
std::size_t FindByte(const char* bytes, std::size_t size, char byte);
