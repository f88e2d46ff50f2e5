#pragma once

// The counting engine: the rules stated plainly for one token, and the counting of whole
// texts, given in pieces of any size, at the speed of the processor's vector units. It
// knows nothing of prompts, consoles or the word that ends the program.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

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
  kZeroAfterPoint = 4,  // a zero after the point, before the first figure, the part
                        // before the point empty or zero
  kTrailingZero = 5,    // a trailing zero of a whole number
  kPoint = 6,           // the first point
};

/// Writes why each byte of `token` counts or not to `reasons` (one for each byte), and
/// returns its count, as `CountSignificantFigures`.
std::int32_t ExplainSignificantFigures(std::string_view token, ByteReason* reasons);

// --- texts

/// Text is worked on 64 bytes at a time, each stretch as masks of one bit per byte: bit
/// i stands for byte i of the stretch.
inline constexpr std::size_t kStretchBytes = 64;

/// What the engine's first step, the marking of a stretch by the rules, leaves for the
/// second, the counting of its tokens.
struct MarkedStretch {
  std::uint64_t tokenEnds;    // the bytes just after a token: each token's end
  std::uint64_t significant;  // the bytes of the text that count
  std::uint64_t tokenStarts;  // each token's first byte
  std::uint64_t reopened;     // zeros left open before the stretch that count after all
};

/// A token of a text, as the engine hands it over.
struct Token {
  std::uint64_t end;   // one past its last byte, counted from the start of the text
  std::int32_t count;  // its significant figures (at most INT32_MAX)

  /// Where its first byte lies in the text: worked out only when asked, from the token
  /// starts of the stretch it ends in, then of those before it.
  std::uint64_t Start() const {
    if (startsBefore != 0)
      return stretch + 63 - static_cast<unsigned>(std::countl_zero(startsBefore));
    std::uint64_t place = stretch;
    for (const MarkedStretch* marked = here; marked != first;) {
      --marked;
      place -= kStretchBytes;
      if (marked->tokenStarts != 0) {
        return place + 63 - static_cast<unsigned>(std::countl_zero(marked->tokenStarts));
      }
    }
    return startedBefore;
  }

  // What `Start` works from: the place of the stretch it ends in and the token starts in
  // it before its end; the marks of the stretches before it in the same batch, from
  // `first` to `here`; where the token that ran into the batch started.
  std::uint64_t stretch;
  std::uint64_t startsBefore;
  const MarkedStretch* here;
  const MarkedStretch* first;
  std::uint64_t startedBefore;
};

/// Where the counting of a text stands between two pieces of it: a few numbers, whatever
/// the length of the token that runs on from one piece into the next.
struct TextCounter {
  /// Which kernel counts (an index into `Kernels()`).
  std::size_t kernel = ChosenKernel();
  /// What the byte before the next piece is, for the rules that run from one byte to
  /// the next: each 1 or 0.
  struct Runs {
    std::uint64_t inToken = 0;        // a figure: a token runs on
    std::uint64_t leadingZeros = 0;   // one of its leading zeros
    std::uint64_t fractionZeros = 0;  // its point, after an empty or all-zero integer
                                      // part, or a zero between it and the first figure
    std::uint64_t integerPart = 0;    // in its integer part, from the first figure
  } runs;
  std::uint64_t offset = 0;      // where the next piece starts in the text
  std::uint64_t counted = 0;     // the significant figures of the token that runs on
  std::uint64_t openZeros = 0;   // its zeros at the end so far, in its integer part:
                                 // they count only if a figure or a point follows
  std::uint64_t tokenStart = 0;  // where the last token to start so far starts
  bool ended = false;            // the text has ended: at a NUL byte, or finished

  /// The kernels this build has, the quickest first; the last is the portable one, which
  /// runs anywhere and is the reference for the others.
  struct KernelInfo {
    const char* name;
    bool (*runsHere)();  // whether the processor has what the kernel uses
  };
  static std::span<const KernelInfo> Kernels();
  /// The quickest kernel the processor runs, chosen once (or the one the build is pinned
  /// to, for testing).
  static std::size_t ChosenKernel();
};

/// What `CountPiece` gives back: the bytes it took, the sink as the count left it, and
/// whether the byte the sink watches for lies in the bytes taken.
template <typename Sink>
struct Counted {
  std::size_t taken;
  Sink sink;
  bool watched = false;
};

/// Counts the next `size` bytes of a text and hands each token that ends in them to
/// `sink`, in order: `sink(const Token&)` returns false to stop the count there (the
/// counter is then done with, and none of the bytes are taken). Reads only the bytes
/// given. Whitespace (space, tab, line feed, vertical tab, form feed, carriage return)
/// ends a token, and a NUL byte ends the text, its last token with it: takes `size`
/// bytes, or those before the NUL. The sink is worked on as a value, kept at hand, and
/// given back. A sink that never asks where a token lies may say so
/// (`static constexpr bool kAsksPlaces = false;`): its tokens' `end` is then 0, and
/// `Start()` is not to be called; and it may take the counts of many tokens at once,
/// in order, as `sink(std::span<const std::int32_t>)`, which returns false to stop as
/// the other does, and is then called in its place. A sink may watch for a byte other
/// than NUL (`static constexpr char kWatchedByte`): `Counted::watched` then says whether
/// it lies in the bytes taken, looked for as they are counted.
template <typename Sink>
Counted<Sink> CountPiece(TextCounter& counter, const char* bytes, std::size_t size, Sink sink);

/// Ends the text: its last token, if one runs on, is handed to `sink`.
template <typename Sink>
Sink FinishText(TextCounter& counter, Sink sink);

/// Where the first `byte` lies in the `size` bytes from `bytes`, or `size`: found with
/// the chosen kernel's vectors.
std::size_t FindByte(const char* bytes, std::size_t size, char byte);

// --- counts as text

/// What is written after each count: up to five bytes, a line break and a prompt, say. (A
/// count below 100 and its ending then fit in seven bytes.)
struct TextAfterCount {
  char bytes[5] = {};
  std::size_t size = 0;

  consteval TextAfterCount(std::string_view first, std::string_view second = {}) {
    // Longer text is no constant: the build stops here.
    if (first.size() + second.size() > sizeof bytes) std::abort();
    for (const char byte : first) bytes[size++] = byte;
    for (const char byte : second) bytes[size++] = byte;
  }
};

/// The text of each count below 100 and its ending, with its size in the eighth byte:
/// copied in one move of eight bytes, its size goes out too, and the next text writes over
/// it.
struct ShortCountText {
  char text[7];
  std::uint8_t size;
};

template <TextAfterCount kAfter>
inline constexpr auto kShortCountTexts = [] {
  std::array<ShortCountText, 100> texts{};
  for (std::size_t count = 0; count < texts.size(); ++count) {
    ShortCountText& text = texts[count];
    if (count >= 10) text.text[text.size++] = static_cast<char>('0' + count / 10);
    text.text[text.size++] = static_cast<char>('0' + count % 10);
    for (std::size_t i = 0; i < kAfter.size; ++i) text.text[text.size++] = kAfter.bytes[i];
  }
  return texts;
}();

/// How many bytes past the end of its text `WriteCount` or `WriteCounts` may write over.
inline constexpr std::size_t kCountTextSpill = 64;

// A count of 100 or more, out of the way of the loops over the others.
template <TextAfterCount kAfter>
[[gnu::noinline]] char* WriteLongCount(std::int32_t count, char* into) {
  into = std::to_chars(into, into + 10, count).ptr;
  std::memcpy(into, kAfter.bytes, kAfter.size);
  return into + kAfter.size;
}

/// Writes `count`, from 0 to 99, as `WriteCount` does.
template <TextAfterCount kAfter>
[[gnu::always_inline]] inline char* WriteShortCount(std::uint32_t count, char* into) {
  const ShortCountText& text = kShortCountTexts<kAfter>[count];
  std::memcpy(into, &text, sizeof text);
  return into + text.size;
}

/// Writes `count` in decimal and `kAfter` after it at `into`, and returns where the text
/// ends.
template <TextAfterCount kAfter>
[[gnu::always_inline]] inline char* WriteCount(std::int32_t count, char* into) {
  const auto unsignedCount = static_cast<std::uint32_t>(count);
  if (unsignedCount >= kShortCountTexts<kAfter>.size()) [[unlikely]] {
    return WriteLongCount<kAfter>(count, into);
  }
  return WriteShortCount<kAfter>(unsignedCount, into);
}

/// Writes each of `counts` as `WriteCount` does, one after the other from `into` on, with
/// the vectors of `kernel` (an index into `TextCounter::Kernels()`) where it has a way to
/// write several at once, and returns where the text ends.
template <TextAfterCount kAfter>
char* WriteCounts(std::size_t kernel, std::span<const std::int32_t> counts, char* into);

#include "velmora/kernels.h"

template <typename Sink>
Counted<Sink> CountPiece(TextCounter& counter, const char* bytes, std::size_t size, Sink sink) {
  switch (counter.kernel) {
#define VELMORA_COUNT_WITH(index, kernel, name) \
  case index:                                   \
    return kernel::CountPiece(counter, bytes, size, sink);
    VELMORA_FOR_EACH_KERNEL(VELMORA_COUNT_WITH)
#undef VELMORA_COUNT_WITH
  }
  return {0, sink};
}

template <TextAfterCount kAfter>
char* WriteCounts(std::size_t kernel, std::span<const std::int32_t> counts, char* into) {
  switch (kernel) {
#define VELMORA_WRITE_WITH(index, kernel, name) \
  case index:                                   \
    return kernel::WriteCounts<kAfter>(counts, into);
    VELMORA_FOR_EACH_KERNEL(VELMORA_WRITE_WITH)
#undef VELMORA_WRITE_WITH
  }
  return into;
}

template <typename Sink>
Sink FinishText(TextCounter& counter, Sink sink) {
  switch (counter.kernel) {
#define VELMORA_FINISH_WITH(index, kernel, name) \
  case index:                                    \
    return kernel::FinishText(counter, sink);
    VELMORA_FOR_EACH_KERNEL(VELMORA_FINISH_WITH)
#undef VELMORA_FINISH_WITH
  }
  return sink;
}
