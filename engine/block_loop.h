#pragma once

// The block loop, written once over a scan kernel `K` (kernel.h), and included by each
// kernel's translation unit inside its target region. The engine's words, each with one
// meaning:
//   chunk        64 bytes of text, worked on as masks: bit i of a mask stands for byte i
//   classify     find a chunk's whitespace, zeros and points, a mask each (ChunkMasks)
//   mark         apply the rules to those masks: each token's end and start, and the
//                bytes that count (chunk_rules.h; MarkedChunk)
//   token end    the whitespace byte just after a token
//   run          consecutive bits of a mask that a rule follows: from a token's start
//                (its leading zeros, its integer part) or back from its end (trailing
//                zeros)
//   open zeros   an integer part's zeros at a chunk's end: trailing zeros unless a
//                figure or a point follows them in the next chunk
//   batch        up to 64 chunks, classified and marked before their tokens are counted
//   lane         one 64-bit element of a vector of masks (Lanes, lanes.h), one chunk's
//   step         one chunk marked in each lane at once; a lane takes a run of a batch's
//                chunks in a row, one a step
//   list         write the counts of a chunk's tokens, in order, into the batch's slots
//   count        a token's significant figures
//   piece        the bytes a caller hands over at once; a token may run on into the next
//   sink         where the counted tokens go: a callback, or counts written as text
// Standard operations keep their names: movemask (a flag of each byte into a mask),
// popcount, blsmsk (`x ^ (x - 1)`), PEXT and PDEP, compress, min.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "chunk_rules.h"
#include "kernel.h"
#include "kernel_entries.h"
#include "lanes.h"
#include "velmora/engine.h"

namespace {

inline constexpr std::size_t kChunkBytes = 64;

// --- where the count stands between pieces: TextCounter::state

struct CountState {
  Runs<Mask> runs;           // each 0 or 1
  std::uint64_t offset;      // where the next piece starts in the text
  std::uint64_t counted;     // the figures so far of the token that runs on
  std::uint64_t openZeros;   // its open zeros so far
  std::uint64_t tokenStart;  // where the last token to start so far starts
  std::uint64_t ended;       // the text has ended, at a NUL byte or finished
};
static_assert(sizeof(CountState) <= sizeof(TextCounter::state));

inline CountState StateOf(const TextCounter& counter) {
  CountState state;
  std::memcpy(&state, counter.state, sizeof state);
  return state;
}

inline void Keep(TextCounter& counter, const CountState& state) {
  std::memcpy(counter.state, &state, sizeof state);
}

// --- classification

template <ScanKernel K>
[[gnu::always_inline]] inline FlagsOf<K> Whitespace(const BytesOf<K>& bytes) {
  if constexpr (K::kOwnWhitespace) {
    return K::Whitespace(bytes);
  } else {
    return K::Or(K::Equal(bytes, ' '), K::InRange(bytes, '\t', '\r'));
  }
}

// Always inlined: left to itself, the compiler calls it once a chunk for some kernels.
template <ScanKernel K>
[[gnu::always_inline]] inline ChunkMasks<Mask> Classify(const char* bytes) {
  if constexpr (K::kOwnClassify) {
    return K::Classify(bytes);
  } else {
    ChunkMasks<Mask> chunk{0, 0, 0};
    for (std::size_t at = 0; at < kChunkBytes; at += K::kBytesAtOnce) {
      const BytesOf<K> loaded = K::Load(bytes + at);
      chunk.ends |= K::Movemask(Whitespace<K>(loaded)) << at;
      chunk.zeros |= K::Movemask(K::Equal(loaded, '0')) << at;
      chunk.points |= K::Movemask(K::Equal(loaded, '.')) << at;
    }
    return chunk;
  }
}

/// Where the first `byte` lies in the `size` bytes from `bytes`, or `size`: sixteen loads
/// at a time, their flags or-ed. A kernel of words leaves it to the C library.
template <ScanKernel K>
std::size_t FindByte(const char* bytes, std::size_t size, char byte) {
  if constexpr (K::kBytesAtOnce < 16) {
    const void* const found = std::memchr(bytes, byte, size);
    return found == nullptr ? size
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
  } else {
    constexpr std::size_t kAtOnce = 16 * K::kBytesAtOnce;
    std::size_t at = 0;
    for (const std::size_t whole = size - size % kAtOnce; at != whole; at += kAtOnce) {
      FlagsOf<K> found = K::Equal(K::Load(bytes + at), byte);
#pragma GCC unroll 16
      for (std::size_t load = 1; load < 16; ++load) {
        found = K::Or(found, K::Equal(K::Load(bytes + at + load * K::kBytesAtOnce), byte));
      }
      if (K::Movemask(found) != 0) break;
    }
    for (; size - at >= K::kBytesAtOnce; at += K::kBytesAtOnce) {
      const Mask found = K::Movemask(K::Equal(K::Load(bytes + at), byte));
      if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
    }
    while (at < size && bytes[at] != byte) ++at;
    return at;
  }
}

/// Where the first NUL byte lies, as FindByte finds it, but by the min of sixteen loads'
/// bytes: one operation a load where a comparison and an or take two.
template <ScanKernel K>
std::size_t FindNul(const char* bytes, std::size_t size) {
  std::size_t at = 0;
  if constexpr (K::kBytesAtOnce >= 16) {
    constexpr std::size_t kAtOnce = 16 * K::kBytesAtOnce;
    for (const std::size_t whole = size - size % kAtOnce; at != whole; at += kAtOnce) {
      BytesOf<K> least = K::Load(bytes + at);
#pragma GCC unroll 16
      for (std::size_t load = 1; load < 16; ++load) {
        least = K::Min(least, K::Load(bytes + at + load * K::kBytesAtOnce));
      }
      if (K::Movemask(K::Equal(least, '\0')) != 0) break;
    }
  }
  return at + FindByte<K>(bytes + at, size - at, '\0');
}

// --- marking, one chunk at a time

/// What a chunk's bytes mean for the count (the output of marking).
struct MarkedChunk {
  Mask tokenEnds;
  Mask significant;
  Mask tokenStarts;
  Mask reopened;  // open zeros before the chunk that count after all: how many
};

// The part of CountState that marking changes, copied out to keep in registers.
struct MarkState {
  Runs<Mask> runs;
  std::uint64_t openZeros;
};

// Open zeros count if the token's next byte that is not a zero is a figure or a point.
// Returns how many count once a chunk says, and 0 while it cannot.
[[gnu::always_inline]] inline std::uint64_t ReopenedZeros(MarkState& state, Mask ends, Mask zeros) {
  if (state.openZeros == 0) [[likely]] {
    return 0;
  }
  const Mask nonZeros = ~zeros;
  if (nonZeros == 0) return 0;
  const std::uint64_t reopened = (nonZeros & -nonZeros & ends) == 0 ? state.openZeros : 0;
  state.openZeros = 0;
  return reopened;
}

[[gnu::always_inline]] inline void LeaveZerosOpen(MarkState& state, Mask integerZeros) {
  if (integerZeros >> 63 != 0) [[unlikely]] {
    state.openZeros += static_cast<unsigned>(std::countl_one(integerZeros));
  }
}

template <ScanKernel K, typename M>
[[gnu::always_inline]] inline M RunsBack(M bits, M seeds) {
  if constexpr (K::kOwnRunsBack && std::is_same_v<M, Mask>) {
    return K::RunsBackFrom(bits, seeds);
  } else {
    return RunsBackFrom(bits, seeds);
  }
}

/// Marks one chunk, of which only the last `bytes` bytes are the text's: those before
/// stand for the text before, as it went on.
template <ScanKernel K>
[[gnu::always_inline]] inline void MarkChunk(const ChunkMasks<Mask>& chunk, unsigned bytes,
                                             MarkState& state, MarkedChunk& marked) {
  marked.reopened = ReopenedZeros(state, chunk.ends, chunk.zeros);
  const ChunkMarks<Mask> marks = FinishMarks(
      MarkRuns(chunk, state.runs), [](Mask bits, Mask seeds) { return RunsBack<K>(bits, seeds); });
  const Mask textBytes = ~Mask{0} << (kChunkBytes - bytes);
  LeaveZerosOpen(state, marks.integerZeros & textBytes);
  marked.tokenEnds = marks.tokenEnds;
  marked.significant = marks.significant & textBytes;
  marked.tokenStarts = marks.tokenStarts;
}

// Classifies and marks `count` chunks in turn, each classified before the one ahead of it
// is marked, which the processor can then work on while the marking waits on itself.
template <typename ClassifyNext, typename MarkNext>
[[gnu::always_inline]] inline void ClassifyAhead(std::size_t count, ClassifyNext classifyNext,
                                                 MarkNext markNext) {
  if (count == 0) return;
  auto classified = classifyNext();
  while (--count != 0) {
    const auto next = classifyNext();
    markNext(classified);
    classified = next;
  }
  markNext(classified);
}

// Classifies and marks `chunks` whole chunks from `bytes` into `batch`, one at a time. A
// kernel of words spends its time classifying, and would run short of registers ahead.
template <ScanKernel K>
[[gnu::always_inline]] inline void MarkEach(MarkState& state, const char* bytes, std::size_t chunks,
                                            MarkedChunk* batch) {
  if constexpr (K::kBytesAtOnce < 16) {
    for (MarkedChunk* const end = batch + chunks; batch != end; ++batch, bytes += kChunkBytes) {
      MarkChunk<K>(Classify<K>(bytes), kChunkBytes, state, *batch);
    }
  } else {
    ClassifyAhead(
        chunks,
        [&]() __attribute__((always_inline)) {
          const ChunkMasks<Mask> chunk = Classify<K>(bytes);
          bytes += kChunkBytes;
          return chunk;
        },
        [&](const ChunkMasks<Mask>& chunk)
            __attribute__((always_inline)) { MarkChunk<K>(chunk, kChunkBytes, state, *batch++); });
  }
}

// A function of its own, so that the values it works with keep to registers.
template <ScanKernel K>
[[gnu::noinline]] void MarkBatch(CountState& count, const char* bytes, std::size_t chunks,
                                 MarkedChunk* batch) {
  MarkState state{count.runs, count.openZeros};
  MarkEach<K>(state, bytes, chunks, batch);
  count.runs = state.runs;
  count.openZeros = state.openZeros;
}

// --- marking in lanes

template <ScanKernel K>
using LanesOf = Lanes<K>;

// Open zeros, as ReopenedZeros and LeaveZerosOpen find them, in each lane at once.
template <ScanKernel K>
[[gnu::always_inline]] inline LanesOf<K> ReopenedInLanes(const ChunkMasks<LanesOf<K>>& chunks,
                                                         LanesOf<K>& openZeros) {
  const LanesOf<K> nonZeros = ~chunks.zeros;
  const LanesOf<K> noNonZero = WhereZero(nonZeros);
  const LanesOf<K> firstIsEnd = ~WhereZero(Lowest(nonZeros) & chunks.ends);
  const LanesOf<K> reopened = openZeros & ~(firstIsEnd | noNonZero);
  openZeros = openZeros & noNonZero;
  return reopened;
}

template <ScanKernel K>
[[gnu::always_inline]] inline void LeaveLaneZerosOpen(LanesOf<K>& openZeros,
                                                      const LanesOf<K>& integerZeros) {
  if constexpr (K::kOwnLeadingOnes) {
    openZeros = openZeros + LanesOf<K>{K::LeadingOnes(integerZeros.lanes)};
  } else {
    openZeros = openZeros + LeadingOnes(integerZeros);
  }
}

// Within each 128 bits of `a` and `b`, their lanes `kOdd` (of 0 and 1) interleaved.
template <unsigned N, unsigned kOdd, std::size_t... kLane>
[[gnu::always_inline]] inline MaskVectorOf<N> Interleaved(MaskVectorOf<N> a, MaskVectorOf<N> b,
                                                          std::index_sequence<kLane...>) {
  return __builtin_shufflevector(a, b, (kLane % 2 == 0 ? 0 : N) + 2 * (kLane / 2) + kOdd...);
}

// The lanes' marks as MarkedChunk, lane i's at `first + i * apart`: two lanes' ends and
// significant bytes interleaved within each 128 bits, and their starts and reopened
// zeros, then each lane's four together (AVX2's unpacks, then a permute of halves).
template <typename K>
[[gnu::always_inline]] inline void WriteMarkedLanes(ChunkMarks<Lanes<K>> marks, Lanes<K> reopened,
                                                    MarkedChunk* first, std::size_t apart) {
  constexpr unsigned N = Lanes<K>::kCount;
  using Vector = MaskVectorOf<N>;
  constexpr auto kEach = std::make_index_sequence<N>{};
  const Vector endsEven = Interleaved<N, 0>(marks.tokenEnds.lanes, marks.significant.lanes, kEach);
  const Vector endsOdd = Interleaved<N, 1>(marks.tokenEnds.lanes, marks.significant.lanes, kEach);
  const Vector startsEven = Interleaved<N, 0>(marks.tokenStarts.lanes, reopened.lanes, kEach);
  const Vector startsOdd = Interleaved<N, 1>(marks.tokenStarts.lanes, reopened.lanes, kEach);
  if constexpr (N == 2) {
    // Two 16-byte halves each, stored as they are: one vector of both would be put
    // together in memory, and its loads would wait on those stores (1.16 of the time).
    std::memcpy(&first->tokenEnds, &endsEven, sizeof endsEven);
    std::memcpy(&first->tokenStarts, &startsEven, sizeof startsEven);
    std::memcpy(&first[apart].tokenEnds, &endsOdd, sizeof endsOdd);
    std::memcpy(&first[apart].tokenStarts, &startsOdd, sizeof startsOdd);
  } else {
    [&]<std::size_t... kPair>(std::index_sequence<kPair...>) {
      const auto write = [&]<std::size_t kAt>(Vector ends, Vector starts, std::size_t lane,
                                              std::integral_constant<std::size_t, kAt>) {
        const auto four = __builtin_shufflevector(ends, starts, kAt, kAt + 1, N + kAt, N + kAt + 1);
        std::memcpy(first + lane * apart, &four, sizeof four);
      };
      (write(endsEven, startsEven, 2 * kPair, std::integral_constant<std::size_t, 2 * kPair>{}),
       ...);
      (write(endsOdd, startsOdd, 2 * kPair + 1, std::integral_constant<std::size_t, 2 * kPair>{}),
       ...);
    }
    (std::make_index_sequence<N / 2>{});
  }
}

inline constexpr std::size_t kBatchChunks = 64;

// Classifies the chunk from `bytes`, and makes each byte of `nul` the min of it and the
// chunk's bytes there (0 where one was NUL), and of `sought` the min of it and theirs
// xor-ed with `byte` (0 where one was `byte`).
template <ScanKernel K>
[[gnu::always_inline]] inline ChunkMasks<Mask> ClassifyNoting(const char* bytes, BytesOf<K>& nul,
                                                              BytesOf<K>& sought, char byte) {
  for (std::size_t at = 0; at < kChunkBytes; at += K::kBytesAtOnce) {
    const BytesOf<K> loaded = K::Load(bytes + at);
    nul = K::Min(nul, loaded);
    sought = K::Min(sought, K::Xor(loaded, byte));
  }
  return Classify<K>(bytes);
}

// Marks `chunks` whole chunks in lanes (docs/design.md), the last few one at a time, and
// returns false at a NUL byte, having marked nothing. Where a lane's chunk before has no
// whitespace to start its runs from, the batch is marked one chunk at a time.
template <ScanKernel K>
[[gnu::noinline]] bool MarkInLanes(CountState& count, const char* bytes, std::size_t chunks,
                                   MarkedChunk* batch, char byte, bool& seen) {
  using L = LanesOf<K>;
  constexpr std::size_t kLanes = K::kMarkingLanes;
  MarkState state{count.runs, count.openZeros};
  const std::size_t steps = chunks / kLanes;  // each lane's chunks
  // The masks, each step's lanes in a row: lane i's chunk of step j, the batch's
  // `i * steps + j`-th, at `j * kLanes + i`.
  alignas(64) Mask ends[kBatchChunks / kLanes * kLanes];
  alignas(64) Mask zeros[kBatchChunks / kLanes * kLanes];
  alignas(64) Mask points[kBatchChunks / kLanes * kLanes];
  const std::size_t inLanes = steps * kLanes;
  BytesOf<K> nul = K::Load(bytes);  // no byte 0 but a NUL, which is looked at first
  BytesOf<K> sought = nul;
  for (std::size_t lane = 0; lane < kLanes && steps != 0; ++lane) {
    for (std::size_t step = 0; step < steps; ++step) {
      const ChunkMasks<Mask> chunk =
          ClassifyNoting<K>(bytes + (lane * steps + step) * kChunkBytes, nul, sought, byte);
      ends[step * kLanes + lane] = chunk.ends;
      zeros[step * kLanes + lane] = chunk.zeros;
      points[step * kLanes + lane] = chunk.points;
    }
  }
  const char* const rest = bytes + inLanes * kChunkBytes;
  const std::size_t restBytes = (chunks - inLanes) * kChunkBytes;
  if (K::Movemask(K::Equal(nul, '\0')) != 0 || FindNul<K>(rest, restBytes) != restBytes)
      [[unlikely]] {
    return false;
  }
  if (K::Movemask(K::Equal(sought, '\0')) != 0 || FindByte<K>(rest, restBytes, byte) != restBytes)
      [[unlikely]] {
    seen = true;
  }
  const auto masksOf = [&](std::size_t step) {
    return ChunkMasks<L>{LoadLanes<K>(ends + step * kLanes), LoadLanes<K>(zeros + step * kLanes),
                         LoadLanes<K>(points + step * kLanes)};
  };
  std::size_t marked = 0;
  if (steps != 0) {
    const ChunkMasks<L> last = masksOf(steps - 1);
    // Lane 0's chunk before stands as a chunk of spaces.
    const ChunkMasks<L> before = {FirstLaneFrom(LanesUp(last.ends), ~Mask{0}), LanesUp(last.zeros),
                                  LanesUp(last.points)};
    if (AnyInEachLane(before.ends)) [[likely]] {
      Runs<L> runs{};
      L openZeros{};
      ReopenedInLanes<K>(before, openZeros);
      LeaveLaneZerosOpen<K>(openZeros, MarkRuns(before, runs).integerZeros);
      const auto fromState = [](L lanes, Mask bit) { return FirstLaneFrom(lanes, bit << 63); };
      runs = {fromState(runs.inToken, state.runs.inToken),
              fromState(runs.leadingZeros, state.runs.leadingZeros),
              fromState(runs.fractionZeros, state.runs.fractionZeros),
              fromState(runs.integerPart, state.runs.integerPart)};
      openZeros = FirstLaneFrom(openZeros, state.openZeros);
      const auto runsBack = [](L bits, L seeds) { return RunsBack<K>(bits, seeds); };
      // No aggregate of a step's marks is kept: GCC would keep it in memory.
      if constexpr (K::kRunsAhead) {
        // Each step's runs followed before the step before is finished: the next step
        // waits on them.
        ChunkMasks<L> masks = masksOf(0);
        L reopened = ReopenedInLanes<K>(masks, openZeros);
        RunMarks<L> marks = MarkRuns(masks, runs);
        LeaveLaneZerosOpen<K>(openZeros, marks.integerZeros);
        for (std::size_t step = 0; step < steps; ++step) {
          const RunMarks<L> here = marks;
          const L reopenedHere = reopened;
          if (step + 1 < steps) {
            masks = masksOf(step + 1);
            reopened = ReopenedInLanes<K>(masks, openZeros);
            marks = MarkRuns(masks, runs);
            LeaveLaneZerosOpen<K>(openZeros, marks.integerZeros);
          }
          WriteMarkedLanes(FinishMarks(here, runsBack), reopenedHere, batch + step, steps);
        }
      } else {
        for (std::size_t step = 0; step < steps; ++step) {
          const ChunkMasks<L> masks = masksOf(step);
          const L reopened = ReopenedInLanes<K>(masks, openZeros);
          const RunMarks<L> marks = MarkRuns(masks, runs);
          WriteMarkedLanes(FinishMarks(marks, runsBack), reopened, batch + step, steps);
          LeaveLaneZerosOpen<K>(openZeros, marks.integerZeros);
        }
      }
      state.runs = {LastLane(runs.inToken) >> 63, LastLane(runs.leadingZeros) >> 63,
                    LastLane(runs.fractionZeros) >> 63, LastLane(runs.integerPart) >> 63};
      state.openZeros = LastLane(openZeros);
      marked = inLanes;
    }
  }
  MarkEach<K>(state, bytes + marked * kChunkBytes, chunks - marked, batch + marked);
  count.runs = state.runs;
  count.openZeros = state.openZeros;
  return true;
}

// --- listing

// How many tokens are listed from each chunk whether it has them or not: as many as a
// chunk of numbers almost always has. A loop over each chunk's own would leave the
// processor guessing where it ends; slots past the last token are written over.
inline constexpr unsigned kListedTokens = 10;

// The counts of each of `ends` in turn, then those after the last end (returned). `ends -
// 1` sets every bit below the next end (ends never count); the significant bits among
// them not yet counted are that token's count. Writes at least kListedTokens slots.
template <ScanKernel K>
[[gnu::always_inline]] inline std::uint64_t ListEach(Mask significant, Mask ends,
                                                     std::int32_t* counts) {
  const unsigned endsHere = K::Popcount(ends);
  Mask counted = ~significant;
  const auto list = [&](unsigned slot) {
    const Mask beforeNext = ends - 1;
    counts[slot] = static_cast<std::int32_t>(K::Popcount(beforeNext & ~counted));
    counted |= beforeNext;
    ends &= beforeNext;
  };
  for (unsigned slot = 0; slot < kListedTokens; ++slot) list(slot);
  unsigned slot = kListedTokens;
  while (ends != 0) [[unlikely]] list(slot++);
  counts[slot] = static_cast<std::int32_t>(K::Popcount(~counted));
  return static_cast<std::uint32_t>(counts[endsHere]);
}

// The same for plain arithmetic: a running count of significant bytes, a byte for each
// of the chunk's, from kBitsUpTo a word at a time; each count is the running count at its
// end less the one before. The last byte stands as an end after the last.
template <ScanKernel K>
[[gnu::always_inline]] inline std::uint64_t ListByRunningCount(Mask significant, Mask ends,
                                                               std::int32_t* counts) {
  const unsigned endsHere = K::Popcount(ends);
  alignas(8) std::uint8_t runningCount[kChunkBytes];
  std::uint64_t before = 0;  // the count in the words before, in each byte
  for (std::size_t at = 0; at < kChunkBytes; at += 8) {
    const auto byte = static_cast<std::uint8_t>(significant >> at);
    const std::uint64_t running = kBitsUpTo.each[byte] + before;
    std::memcpy(runningCount + at, &running, sizeof running);
    before += kBitsUpTo.all[byte];
  }
  constexpr Mask kLastByte = Mask{1} << (kChunkBytes - 1);
  std::uint32_t counted = 0;
  const auto list = [&](unsigned slot) {
    const std::uint32_t through = runningCount[std::countr_zero(ends | kLastByte)];
    counts[slot] = static_cast<std::int32_t>(through - counted);
    counted = through;
    ends &= ends - 1;
  };
  for (unsigned slot = 0; slot < kListedTokens; ++slot) list(slot);
  unsigned slot = kListedTokens;
  while (ends != 0) [[unlikely]] list(slot++);
  counts[slot] = static_cast<std::int32_t>(runningCount[kChunkBytes - 1] - counted);
  return static_cast<std::uint32_t>(counts[endsHere]);
}

template <ScanKernel K>
[[gnu::always_inline]] inline std::uint64_t ListCounts(Mask significant, Mask ends,
                                                       std::int32_t* counts) {
  if constexpr (K::kListing == Listing::kOwn) {
    return K::ListCounts(significant, ends, counts);
  } else if constexpr (K::kListing == Listing::kRunningCount) {
    return ListByRunningCount<K>(significant, ends, counts);
  } else {
    return ListEach<K>(significant, ends, counts);
  }
}

// The tokens that end in a batch: a chunk ends at most 32, and the last chunk's listing
// may write 33 slots from its first.
struct BatchTokens {
  static constexpr std::size_t kMost = (kBatchChunks + 1) * kChunkBytes / 2;
  std::int32_t counts[kMost];
  std::uint16_t ends[kMost];  // where each ends in the batch
};

// Lists the tokens that end in the `index`-th chunk of a batch and returns how many.
// `runningCount` carries the figures of the token that runs on from chunk to chunk.
template <ScanKernel K, bool kPlaces>
[[gnu::always_inline]] inline unsigned ListChunk(const MarkedChunk& marked, unsigned index,
                                                 std::uint64_t& runningCount, std::int32_t* counts,
                                                 std::uint16_t* endsAt) {
  const unsigned endsHere = K::Popcount(marked.tokenEnds);
  const std::uint64_t runsOn = ListCounts<K>(marked.significant, marked.tokenEnds, counts);
  if constexpr (kPlaces) {
    for (Mask left = marked.tokenEnds; left != 0; left &= left - 1) {
      *endsAt++ = static_cast<std::uint16_t>(index * kChunkBytes +
                                             static_cast<unsigned>(std::countr_zero(left)));
    }
  }
  // The first token may have begun before the chunk: its figures so far come with it,
  // and it alone can have more than 64. (With no end here, its slot is written over.)
  constexpr std::uint64_t kLargest = std::numeric_limits<std::int32_t>::max();
  const std::uint64_t first =
      runningCount + marked.reopened + static_cast<std::uint32_t>(counts[0]);
  counts[0] = static_cast<std::int32_t>(std::min(first, kLargest));
  runningCount = (endsHere == 0 ? runningCount + marked.reopened : 0) + runsOn;
  return endsHere;
}

// Where the token that ends at `end` of the batch starts: found from the token starts of
// its chunk before its end, or of the chunks before; else where the one that ran in did.
inline std::uint64_t StartOf(unsigned end, const MarkedChunk* batch, std::uint64_t place,
                             std::uint64_t startedBefore) {
  const std::size_t chunk = end / kChunkBytes;
  const Mask endBit = Mask{1} << (end % kChunkBytes);
  const Mask before = batch[chunk].tokenStarts & (endBit ^ (endBit - 1));  // blsmsk
  if (before != 0) {
    return place + chunk * kChunkBytes + 63 - static_cast<unsigned>(std::countl_zero(before));
  }
  for (std::size_t at = chunk; at-- > 0;) {
    if (batch[at].tokenStarts != 0) {
      return place + at * kChunkBytes + 63 -
             static_cast<unsigned>(std::countl_zero(batch[at].tokenStarts));
    }
  }
  return startedBefore;
}

// --- sinks and the loop over a piece

// Hands each batch's tokens to the caller's callback, with their places where asked.
template <bool kWithPlaces>
struct ToCallback {
  static constexpr bool kPlaces = kWithPlaces;
  const TokenSink* sink;

  void Take(const BatchTokens& tokens, std::size_t listed, const MarkedChunk* batch,
            std::uint64_t place, std::uint64_t startedBefore) {
    if (listed == 0) return;
    if constexpr (kWithPlaces) {
      TokenPlace places[BatchTokens::kMost];
      for (std::size_t i = 0; i < listed; ++i) {
        places[i] = {StartOf(tokens.ends[i], batch, place, startedBefore), place + tokens.ends[i]};
      }
      sink->take(sink->context, tokens.counts, places, listed);
    } else {
      sink->take(sink->context, tokens.counts, nullptr, listed);
    }
  }
};

template <ScanKernel K>
char* WriteCounts(const std::int32_t* counts, std::size_t size, const CountText& text, char* into);

// Writes each batch's counts as text.
template <ScanKernel K>
struct AsText {
  static constexpr bool kPlaces = false;
  const CountText* text;
  char* into;

  void Take(const BatchTokens& tokens, std::size_t listed, const MarkedChunk*, std::uint64_t,
            std::uint64_t) {
    into = WriteCounts<K>(tokens.counts, listed, *text, into);
  }
};

// Counts the tokens that end in `marked` chunks of a batch, the first at `place`: each
// chunk's listed, then all handed to the sink.
template <ScanKernel K, typename Sink>
[[gnu::always_inline]] inline void CountBatch(const MarkedChunk* batch, std::size_t marked,
                                              std::uint64_t place, CountState& count, Sink& sink) {
  BatchTokens tokens;
  std::size_t listed = 0;
  std::uint64_t runningCount = count.counted;
  for (std::size_t i = 0; i < marked; ++i) {
    listed += ListChunk<K, Sink::kPlaces>(batch[i], static_cast<unsigned>(i), runningCount,
                                          tokens.counts + listed, tokens.ends + listed);
  }
  sink.Take(tokens, listed, batch, place, count.tokenStart);
  count.counted = runningCount;
  for (std::size_t i = marked; i-- > 0;) {
    if (batch[i].tokenStarts != 0) {
      count.tokenStart = place + i * kChunkBytes + 63 -
                         static_cast<unsigned>(std::countl_zero(batch[i].tokenStarts));
      break;
    }
  }
}

// Counts the chunks of the text's next `size` bytes, which end at its first NUL byte, if
// any, found first or as the chunks are marked (`size` is then cut there). Where the
// marking looks at the bytes, `seen` is set if `byte` lies in them.
template <ScanKernel K, typename Sink>
[[gnu::always_inline]] inline void CountChunks(CountState& count, const char* bytes,
                                               std::size_t& size, Sink& sink, char byte,
                                               bool& seen) {
  constexpr bool kInLanes = K::kMarkingLanes > 1;
  MarkedChunk batch[kBatchChunks];
  std::size_t at = 0;
  while (size - at >= kChunkBytes) {
    const std::size_t chunks = std::min((size - at) / kChunkBytes, kBatchChunks);
    if constexpr (kInLanes) {
      if (!MarkInLanes<K>(count, bytes + at, chunks, batch, byte, seen)) [[unlikely]] {
        size = at + FindNul<K>(bytes + at, size - at);
        continue;
      }
    } else {
      MarkBatch<K>(count, bytes + at, chunks, batch);
    }
    CountBatch<K>(batch, chunks, count.offset + at, count, sink);
    at += chunks * kChunkBytes;
  }
  if (kInLanes) {
    size = at + FindNul<K>(bytes + at, size - at);
    if (FindByte<K>(bytes + at, size - at, byte) != size - at) seen = true;
  }
  if (at == size) return;

  // The last bytes, fewer than a chunk, are read from a chunk of their own, at its end:
  // the bytes before them go on as the text before did (zeros within a token, spaces
  // between), and places in it come out right as unsigned sums do.
  const auto rest = static_cast<unsigned>(size - at);
  const std::size_t filler = kChunkBytes - rest;
  alignas(kChunkBytes) char last[kChunkBytes];
  std::memset(last, count.runs.inToken != 0 ? '0' : ' ', filler);
  std::memcpy(last + filler, bytes + at, rest);
  MarkState state{count.runs, count.openZeros};
  MarkChunk<K>(Classify<K>(last), rest, state, batch[0]);
  count.runs = state.runs;
  count.openZeros = state.openZeros;
  CountBatch<K>(batch, 1, count.offset + at - filler, count, sink);
}

// Ends the text: a chunk of spaces after it ends the token that runs on.
template <ScanKernel K, typename Sink>
void EndText(CountState& count, Sink& sink) {
  MarkedChunk marked;
  MarkState state{count.runs, count.openZeros};
  MarkChunk<K>(ChunkMasks<Mask>{~Mask{0}, 0, 0}, kChunkBytes, state, marked);
  count.runs = state.runs;
  count.openZeros = state.openZeros;
  CountBatch<K>(&marked, 1, count.offset, count, sink);
  count.ended = 1;
}

// Counts a piece; returns the bytes taken, and sets `seen` where `byte` lies in them.
template <ScanKernel K, typename Sink>
std::size_t CountPieceTo(TextCounter& counter, const char* bytes, std::size_t size, Sink& sink,
                         char byte, bool& seen) {
  CountState count = StateOf(counter);
  if (count.ended != 0 || size == 0) return 0;
  std::size_t text = size;
  if constexpr (K::kMarkingLanes == 1) {
    text = FindNul<K>(bytes, size);
    if (byte != '\0') seen = FindByte<K>(bytes, text, byte) != text;
  }
  CountChunks<K>(count, bytes, text, sink, byte, seen);
  count.offset += text;
  if (text < size) EndText<K>(count, sink);
  Keep(counter, count);
  return text;
}

// --- counts as text

// Each count below 100 and the text after it, its size in the eighth byte.
struct ShortText {
  char text[7];
  std::uint8_t size;
};

[[gnu::always_inline]] inline char* WriteShortCount(std::uint32_t count, const CountText& text,
                                                    char* into) {
  ShortText shortText;
  std::memcpy(&shortText, &text.shortTexts[count], sizeof shortText);
  std::memcpy(into, &shortText, sizeof shortText);
  return into + shortText.size;
}

[[gnu::noinline]] inline char* WriteLongCount(std::int32_t count, const CountText& text,
                                              char* into) {
  return WriteCount(count, text, into);
}

[[gnu::always_inline]] inline char* WriteOneCount(std::int32_t count, const CountText& text,
                                                  char* into) {
  const auto unsignedCount = static_cast<std::uint32_t>(count);
  if (unsignedCount >= 100) [[unlikely]] {
    return WriteLongCount(count, text, into);
  }
  return WriteShortCount(unsignedCount, text, into);
}

// Eight counts below 10 where each text is four bytes: two in a word, each added to the
// text of 0. Null where one is 10 or more (adding 6 to it reaches 16).
[[gnu::always_inline]] inline char* WriteEightInWords(const std::int32_t* counts,
                                                      std::uint64_t zeros, char* into) {
  std::uint64_t pairs[4];
  std::memcpy(pairs, counts, sizeof pairs);
  constexpr std::uint64_t kSixEach = 6 | std::uint64_t{6} << 32;
  constexpr std::uint64_t kSixteenOrMore = ~std::uint64_t{15} & ~(std::uint64_t{15} << 32);
  if (((pairs[0] + kSixEach) | (pairs[1] + kSixEach) | (pairs[2] + kSixEach) |
       (pairs[3] + kSixEach)) &
      kSixteenOrMore) {
    return nullptr;
  }
  // The figure is a text's first byte: a count's low byte or its high one.
  constexpr unsigned kFigureShift = std::endian::native == std::endian::little ? 0 : 24;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint64_t texts = zeros + (pairs[i] << kFigureShift);
    std::memcpy(into + 8 * i, &texts, sizeof texts);
  }
  return into + 32;
}

// The texts of two counts of 0, each four bytes, in a word: read before any text is
// written, which could otherwise be taken to change them.
inline std::uint64_t ZerosOf(const CountText& text) {
  std::uint32_t zero;
  std::memcpy(&zero, &text.shortTexts[0], sizeof zero);
  return std::uint64_t{zero} * 0x0000000100000001;
}

template <ScanKernel K, unsigned kAfterSize>
[[gnu::always_inline]] inline char* WriteEight(const std::int32_t* counts, const CountText& text,
                                               std::uint64_t zeros, char* into) {
  if constexpr (K::kWritesEight) {
    if (char* const end = K::template WriteEightCounts<kAfterSize>(counts, text, into)) return end;
  } else if constexpr (kAfterSize == 3) {
    if (char* const end = WriteEightInWords(counts, zeros, into)) return end;
  }
  // Eight counts below 64, as almost all are, written with no look at each one's size.
  std::uint64_t pairs[4];
  std::memcpy(pairs, counts, sizeof pairs);
  if (((pairs[0] | pairs[1] | pairs[2] | pairs[3]) & ~std::uint64_t{0x0000003F0000003F}) == 0) {
    for (std::size_t i = 0; i < 8; ++i) {
      into = WriteShortCount(static_cast<std::uint32_t>(counts[i]), text, into);
    }
    return into;
  }
  for (std::size_t i = 0; i < 8; ++i) into = WriteOneCount(counts[i], text, into);
  return into;
}

template <ScanKernel K, unsigned kAfterSize>
char* WriteCountsAfter(const std::int32_t* count, std::size_t size, const CountText& text,
                       char* into) {
  const std::int32_t* const end = count + size;
  const std::uint64_t zeros = ZerosOf(text);
  for (; end - count >= 16; count += 16) {
    if constexpr (K::kWritesSixteen) {
      if (char* const written = K::template WriteSixteenCounts<kAfterSize>(count, text, into)) {
        into = written;
        continue;
      }
    }
    into = WriteEight<K, kAfterSize>(count, text, zeros, into);
    into = WriteEight<K, kAfterSize>(count + 8, text, zeros, into);
  }
  if (end - count >= 8) {
    into = WriteEight<K, kAfterSize>(count, text, zeros, into);
    count += 8;
  }
  for (; count != end; ++count) into = WriteOneCount(*count, text, into);
  return into;
}

// Sixteen counts at a time where the kernel writes them at once, otherwise eight, then the
// last few one at a time; made for each size of the text after a count.
template <ScanKernel K>
[[gnu::noinline]] char* WriteCounts(const std::int32_t* counts, std::size_t size,
                                    const CountText& text, char* into) {
  switch (text.size) {
    case 0:
      return WriteCountsAfter<K, 0>(counts, size, text, into);
    case 1:
      return WriteCountsAfter<K, 1>(counts, size, text, into);
    case 2:
      return WriteCountsAfter<K, 2>(counts, size, text, into);
    case 3:
      return WriteCountsAfter<K, 3>(counts, size, text, into);
    case 4:
      return WriteCountsAfter<K, 4>(counts, size, text, into);
    default:
      return WriteCountsAfter<K, 5>(counts, size, text, into);
  }
}

// --- the kernel's entry points

template <ScanKernel K>
std::size_t CountPieceEntry(TextCounter& counter, const char* bytes, std::size_t size,
                            const TokenSink& sink) {
  bool seen = false;
  if (sink.places) {
    ToCallback<true> to{&sink};
    return CountPieceTo<K>(counter, bytes, size, to, '\0', seen);
  }
  ToCallback<false> to{&sink};
  return CountPieceTo<K>(counter, bytes, size, to, '\0', seen);
}

template <ScanKernel K>
void FinishTextEntry(TextCounter& counter, const TokenSink& sink) {
  CountState count = StateOf(counter);
  if (count.ended != 0) return;
  if (sink.places) {
    ToCallback<true> to{&sink};
    EndText<K>(count, to);
  } else {
    ToCallback<false> to{&sink};
    EndText<K>(count, to);
  }
  Keep(counter, count);
}

template <ScanKernel K>
PieceAsText CountPieceAsTextEntry(TextCounter& counter, const char* bytes, std::size_t size,
                                  const CountText& text, char* into, char look) {
  AsText<K> to{&text, into};
  bool seen = false;
  const std::size_t taken = CountPieceTo<K>(counter, bytes, size, to, look, seen);
  return {taken, to.into, look != '\0' && seen};
}

}  // namespace

#include "tokens.h"

namespace {

template <ScanKernel K>
constexpr KernelEntries EntriesOf() {
  return {&CountPieceEntry<K>, &FinishTextEntry<K>, &CountPieceAsTextEntry<K>,
          &WriteCounts<K>,     &FindByte<K>,        &CountEachTokenEntry<K>,
          FeatureBitsOf<K>(),  K::kMarkingLanes};
}

}  // namespace

// Defines kernel `name`'s entry points for the kernel table, from its type `K`, inside the
// kernel's target region.
#define VELMORA_KERNEL_ENTRIES(name, K)                                  \
  static_assert(ScanKernel<K>, #K " does not meet the kernel contract"); \
  namespace name {                                                       \
  constinit const KernelEntries kEntries = EntriesOf<K>();               \
  }
