// The block loop, written once for every processor. A piece is taken a batch of stretches
// at a time, in two steps: each stretch classified and marked by the rules, then each
// token that ends in them counted and handed to the sink. Each scan kernel includes this
// inside a namespace of its own, built for its processor, after defining:
//   kLaneBytes                               how many bytes it loads at once: 64, or a
//                                            part of 64;
//   Lane Load(const char* bytes)             the kLaneBytes bytes from `bytes`;
//   Flags Equal(const Lane&, char byte)      a flag on each byte equal to `byte`;
//   Flags InRange(const Lane&, char low, char high)
//                                            a flag on each byte from `low` to `high`;
//   Flags operator|(const Flags&, const Flags&);
//   std::uint64_t Bits(const Flags&)         the flags as a mask, byte i's in bit i;
//   std::size_t BitsSet(std::uint64_t bits)  how many of `bits` are set;
//   Mask RunsBackFrom(Mask bits, Mask seeds) the runs of `bits` that end at `seeds`:
//                                            stretch_rules' own, or a quicker way to
//                                            them that the processor has;
//   Lane Least(const Lane&, const Lane&)     each byte the lesser of the two, unsigned
//                                            (a kernel of vectors only, for FindNul);
// and it may bring its own Classify, Whitespace, ListCounts, MarkingLanes, WriteEightCounts or
// WriteSixteenCounts (below), which is then chosen over the one here. It has no include
// guard: a file that builds several kernels includes it once for each.

using stretch_rules::Mask;
using stretch_rules::StretchMasks;

// Whitespace ends a token: space, tab, line feed, vertical tab, form feed and carriage
// return. (A NUL byte ends the text: the piece is cut there before it is classified.) A
// kernel's own, a function of the same name given before this is included, is chosen over
// this one.
template <typename = void>
[[gnu::always_inline]] constexpr Flags Whitespace(const Lane& lane) {
  return Equal(lane, ' ') | InRange(lane, '\t', '\r');
}

// The whitespace, zeros and points of a stretch. Always inlined: left to itself, the
// compiler calls it once a stretch for some kernels. A kernel's own, a function of the
// same name given before this is included, is chosen over this one.
template <typename = void>
[[gnu::always_inline]] inline StretchMasks Classify(const char* bytes) {
  static_assert(kStretchBytes % kLaneBytes == 0);
  StretchMasks stretch{0, 0, 0};
  for (std::size_t at = 0; at < kStretchBytes; at += kLaneBytes) {
    const Lane lane = Load(bytes + at);
    stretch.ends |= Bits(Whitespace(lane)) << at;
    stretch.zeros |= Bits(Equal(lane, '0')) << at;
    stretch.points |= Bits(Equal(lane, '.')) << at;
  }
  return stretch;
}

// Where the first `byte` lies in the `size` bytes from `bytes`, or `size`: sixteen lanes
// at a time, their flags gathered once, then lane by lane where there is one. A kernel of
// words leaves it to the C library, whose search is no slower.
inline std::size_t FindByte(const char* bytes, std::size_t size, char byte) {
  if constexpr (kLaneBytes < 16) {
    const void* const found = std::memchr(bytes, byte, size);
    return found == nullptr ? size
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
  }
  constexpr std::size_t kLanesAtOnce = 16;
  constexpr std::size_t kBytesAtOnce = kLanesAtOnce * kLaneBytes;
  std::size_t at = 0;
  for (const std::size_t whole = size - size % kBytesAtOnce; at != whole; at += kBytesAtOnce) {
    Flags found = Equal(Load(bytes + at), byte);
    // Unrolled whole (left to itself, the compiler keeps a loop for lanes of several
    // vectors), so that each lane's flags keep to registers.
#pragma GCC unroll 16
    for (std::size_t lane = 1; lane < kLanesAtOnce; ++lane) {
      found = found | Equal(Load(bytes + at + lane * kLaneBytes), byte);
    }
    if (Bits(found) != 0) break;
  }
  for (; size - at >= kLaneBytes; at += kLaneBytes) {
    const Mask found = Bits(Equal(Load(bytes + at), byte));
    if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
  }
  while (at < size && bytes[at] != byte) ++at;
  return at;
}

// Where the first NUL byte lies in the `size` bytes from `bytes`, or `size`: as FindByte
// does, but sixteen lanes at a time by the least of their bytes, which is 0 where one of
// them is, one operation a lane where a comparison and an or take two. (A template over
// the lane, so that a kernel of words, which has no `Least` and leaves the search to
// FindByte, need not build the other.)
template <typename SomeLane = Lane>
inline std::size_t FindNul(const char* bytes, std::size_t size) {
  std::size_t at = 0;
  if constexpr (kLaneBytes >= 16) {
    constexpr std::size_t kLanesAtOnce = 16;
    constexpr std::size_t kBytesAtOnce = kLanesAtOnce * kLaneBytes;
    for (const std::size_t whole = size - size % kBytesAtOnce; at != whole; at += kBytesAtOnce) {
      SomeLane least = Load(bytes + at);
#pragma GCC unroll 16
      for (std::size_t lane = 1; lane < kLanesAtOnce; ++lane) {
        least = Least(least, Load(bytes + at + lane * kLaneBytes));
      }
      if (Bits(Equal(least, '\0')) != 0) break;
    }
  }
  return at + FindByte(bytes + at, size - at, '\0');
}

// Where the marking stands between two stretches: a part of the counter's state, copied
// out to where it can be kept in registers.
struct MarkState {
  TextCounter::Runs runs;
  std::uint64_t openZeros;

  explicit MarkState(const TextCounter& counter)
      : runs(counter.runs), openZeros(counter.openZeros) {}
  void Into(TextCounter& counter) const {
    counter.runs = runs;
    counter.openZeros = openZeros;
  }
};

// Zeros left open at the end of the text before were trailing zeros if the token's next
// byte that is not a zero ends it; they count if it is a figure or a point. Returns how
// many count once a stretch (its `ends` and `zeros`) says, and 0 while it cannot.
[[gnu::always_inline]] inline std::uint64_t ReopenedZeros(MarkState& count, Mask ends, Mask zeros) {
  if (count.openZeros == 0) [[likely]] {
    return 0;
  }
  const Mask nonZeros = ~zeros;
  if (nonZeros == 0) return 0;
  const std::uint64_t reopened = (nonZeros & -nonZeros & ends) == 0 ? count.openZeros : 0;
  count.openZeros = 0;
  return reopened;
}

// The zeros of an integer part that reach the stretch's end are left open, until what
// follows them says whether they are trailing zeros.
[[gnu::always_inline]] inline void LeaveZerosOpen(MarkState& count, Mask integerZeros) {
  if (integerZeros >> 63 != 0) [[unlikely]] {
    count.openZeros += static_cast<unsigned>(std::countl_one(integerZeros));
  }
}

// Marks one stretch. Only its last `bytes` bytes are the text's: bytes before them stand
// for the text before, as it went on.
[[gnu::always_inline]] inline void MarkStretch(const StretchMasks& stretch, unsigned bytes,
                                               MarkState& count, MarkedStretch& marked) {
  marked.reopened = ReopenedZeros(count, stretch.ends, stretch.zeros);
  const stretch_rules::StretchMarks marks = stretch_rules::MarkStretch(
      stretch, count.runs, [](Mask bits, Mask seeds) { return RunsBackFrom(bits, seeds); });
  const Mask textBytes = ~Mask{0} << (kStretchBytes - bytes);
  LeaveZerosOpen(count, marks.integerZeros & textBytes);
  marked.tokenEnds = marks.tokenEnds;
  marked.significant = marks.significant & textBytes;
  marked.tokenStarts = marks.tokenStarts;
}

// The bits up to the lowest set one, that one included: one instruction where there is
// one for it. (Up to a token's end, its end included, which is whitespace and never
// counts.)
inline Mask ThroughFirst(Mask bits) { return bits ^ (bits - 1); }

// How many stretches are marked before their tokens are counted: few enough that their
// marks stay at hand, enough that each step runs long with its own values in registers.
// (A piece of the program's is 4 KiB, one batch.)
inline constexpr std::size_t kBatchStretches = 64;

// How many tokens are listed from each stretch whether it has them or not: as many as a
// stretch of numbers almost always has. A loop over each stretch's own tokens would leave
// the processor guessing where it ends, a wrong guess a stretch; the slots past its last
// token are written over by the next stretch's.
inline constexpr unsigned kListedTokens = 10;

// Writes, for each of `ends` in turn, how many of `significant` lie between it and the
// end before it (or the stretch's start), and returns how many lie after the last end:
// the figures of a token that runs on. One less than the ends left is the bytes before
// the next end, with the ends after it (never significant): each slot counts those of
// them not counted yet, and the ends left lose the next one by an and with it. The step
// that each slot waits on is then a subtraction and an and, quicker on some processors
// than finding the bytes through the next end and then clearing them from the ends left.
// `counts[0]` up to `counts[kListedTokens - 1]` are written whether there are so many
// ends or not, and on to the last end. The slot after the last end counts the figures
// after it, and is read back: with fewer ends than slots, one of the slots; otherwise
// the one written after them (with fewer, it is written 0, as are the slots after the
// one read). A kernel's own, a function of the same name given before this is included,
// is chosen over this one, a template; it may write up to 33 counts whatever the ends.
template <typename = void>
[[gnu::always_inline]] inline std::uint64_t ListCounts(Mask significant, Mask ends,
                                                       std::int32_t* counts) {
  const std::size_t endsHere = BitsSet(ends);
  Mask counted = ~significant;
  const auto list = [&](unsigned slot) {
    const Mask beforeNext = ends - 1;
    counts[slot] = static_cast<std::int32_t>(BitsSet(beforeNext & ~counted));
    counted |= beforeNext;
    ends &= beforeNext;
  };
  for (unsigned slot = 0; slot < kListedTokens; ++slot) list(slot);
  unsigned slot = kListedTokens;
  while (ends != 0) [[unlikely]] list(slot++);
  counts[slot] = static_cast<std::int32_t>(BitsSet(~counted));
  return static_cast<std::uint32_t>(counts[endsHere]);
}

// The same, for a kernel that counts bits in plain arithmetic, a dozen operations a count,
// and calls this from its own ListCounts: the stretch's running count of significant
// bytes, one byte for each of its bytes, is made a word at a time from a table, and each
// token's count is the running count at its end (which is whitespace, never significant)
// less the one at the end before, a load and a subtraction. The last byte stands as an
// end after the last one: the running count there is all the stretch's significant
// bytes, so that the slot after the last end gets those after it, and the slots after
// that none. It lists as many slots as the one above.
[[gnu::always_inline]] inline std::uint64_t ListCountsByRunningCount(Mask significant, Mask ends,
                                                                     std::int32_t* counts) {
  using stretch_rules::kBitsUpTo;
  const auto endsHere = static_cast<unsigned>(BitsSet(ends));
  alignas(8) std::uint8_t runningCount[kStretchBytes];
  std::uint64_t before = 0;  // the count in the words before, in each byte
  for (std::size_t at = 0; at < kStretchBytes; at += 8) {
    const auto byte = static_cast<std::uint8_t>(significant >> at);
    const std::uint64_t running = kBitsUpTo.each[byte] + before;
    std::memcpy(runningCount + at, &running, sizeof running);
    before += kBitsUpTo.all[byte];
  }
  constexpr Mask kLastByte = Mask{1} << (kStretchBytes - 1);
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
  counts[slot] = static_cast<std::int32_t>(runningCount[kStretchBytes - 1] - counted);
  return static_cast<std::uint32_t>(counts[endsHere]);
}

// The tokens that end in a batch, as its listing leaves them for the sink: the count of
// each and where its end lies in the batch. A token has at least a figure and its end, so
// a stretch ends at most 32, and the last stretch's listing may write 33 slots from its
// first.
// (How many there are is kept apart, where the writes to these cannot be taken to
// change it.)
struct BatchTokens {
  static constexpr std::size_t kMost = (kBatchStretches + 1) * kStretchBytes / 2;
  std::int32_t counts[kMost];
  std::uint16_t ends[kMost];
};

// Lists the tokens that end in one marked stretch, the `index`-th of its batch, with
// their counts, from `counts` and `endsAt` on, and returns how many there are: a token's
// count is the number of its bytes that count, those before its end not counted yet.
// `runningCount` carries the figures of the token that runs on from one stretch into the
// next; `anyLarge` is set if a count is over 64 (only the first of a stretch can be).
template <bool kPlaces>
[[gnu::always_inline]] inline unsigned ListStretch(const MarkedStretch& marked, unsigned index,
                                                   std::uint64_t& runningCount,
                                                   std::int32_t* counts, std::uint16_t* endsAt,
                                                   bool& anyLarge) {
  const Mask significant = marked.significant;
  const Mask ends = marked.tokenEnds;
  const auto endsHere = static_cast<unsigned>(BitsSet(ends));
  // The figures after the last end go on into the next stretch.
  const std::uint64_t runsOn = ListCounts(significant, ends, counts);
  if constexpr (kPlaces) {
    for (Mask left = ends; left != 0; left &= left - 1) {
      *endsAt++ = static_cast<std::uint16_t>(index * kStretchBytes +
                                             static_cast<unsigned>(std::countr_zero(left)));
    }
  }
  // The first token may have begun before the stretch: its figures so far come with it,
  // and it alone can have more than 64. (With no token ending here, its slot is the next
  // stretch's, and what is written to it is written over.)
  constexpr std::uint64_t kLargest = std::numeric_limits<std::int32_t>::max();
  const std::uint64_t first =
      runningCount + marked.reopened + static_cast<std::uint32_t>(counts[0]);
  counts[0] = static_cast<std::int32_t>(std::min(first, kLargest));
  anyLarge |= endsHere != 0 && first > 64;
  runningCount = (endsHere == 0 ? runningCount + marked.reopened : 0) + runsOn;
  return endsHere;
}

// Whether `Sink` asks where its tokens lie: unless it says it does not.
template <typename Sink>
constexpr bool AsksPlaces() {
  if constexpr (requires { Sink::kAsksPlaces; }) {
    return Sink::kAsksPlaces;
  } else {
    return true;
  }
}

// Whether `Sink` takes the counts of a batch's tokens at once: a sink that never asks
// where its tokens lie may.
template <typename Sink>
constexpr bool TakesCounts() {
  return !AsksPlaces<Sink>() && requires(Sink & sink, std::span<const std::int32_t> counts) {
    { sink(counts) } -> std::same_as<bool>;
  };
}

// Hands the listed tokens of a batch to `sink`, the batch's first stretch at `place`;
// false when the sink stops. `kSmall`: no count is over 64, which the sink may know.
template <bool kSmall, typename Sink>
[[gnu::always_inline]] inline bool HandOver(const BatchTokens& tokens, std::size_t listed,
                                            const MarkedStretch* batch, std::uint64_t place,
                                            std::uint64_t startedBefore, Sink& sink) {
  for (std::size_t i = 0; i < listed; ++i) {
    const std::int32_t count = tokens.counts[i];
    if (kSmall && count > 64) __builtin_unreachable();
    if constexpr (!AsksPlaces<Sink>()) {
      if (!sink(Token{0, count, 0, 0, nullptr, nullptr, 0})) return false;
      continue;
    }
    const unsigned end = tokens.ends[i];
    const unsigned stretch = end / kStretchBytes;
    const Mask throughEnd = ThroughFirst(Mask{1} << (end % kStretchBytes));
    if (!sink(Token{place + end, count, place + stretch * kStretchBytes,
                    batch[stretch].tokenStarts & throughEnd, batch + stretch, batch,
                    startedBefore})) {
      return false;
    }
  }
  return true;
}

// Counts the tokens that end in `marked` stretches of a batch, the first at `place`, in
// two steps: each stretch's tokens listed, then handed to the sink one after another;
// false when the sink stops.
template <typename Sink>
[[gnu::always_inline]] inline bool CountBatch(const MarkedStretch* batch, std::size_t marked,
                                              std::uint64_t place, TextCounter& count, Sink& sink) {
  BatchTokens tokens;
  std::size_t listed = 0;
  bool anyLarge = false;
  std::uint64_t runningCount = count.counted;
  for (std::size_t i = 0; i < marked; ++i) {
    listed +=
        ListStretch<AsksPlaces<Sink>()>(batch[i], static_cast<unsigned>(i), runningCount,
                                        tokens.counts + listed, tokens.ends + listed, anyLarge);
  }
  if constexpr (TakesCounts<Sink>()) {
    if (!sink(std::span<const std::int32_t>(tokens.counts, listed))) return false;
  } else if (!(anyLarge ? HandOver<false>(tokens, listed, batch, place, count.tokenStart, sink)
                        : HandOver<true>(tokens, listed, batch, place, count.tokenStart, sink))) {
    return false;
  }
  count.counted = runningCount;
  // Where the last token to start in the batch starts, for a token that runs on.
  for (std::size_t i = marked; i-- > 0;) {
    if (batch[i].tokenStarts != 0) {
      count.tokenStart = place + i * kStretchBytes + 63 -
                         static_cast<unsigned>(std::countl_zero(batch[i].tokenStarts));
      break;
    }
  }
  return true;
}

// Classifies and marks `count` stretches in turn, each classified before the one ahead of
// it is marked: the marking waits on its own steps one after another, and the next
// classification, which waits on nothing of it, is then already at hand for the processor
// to work on meanwhile. (Its callers' steps are lambdas always inlined, which GCC's
// attribute says of a lambda where the standard's cannot.)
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

// Classifies and marks `stretches` whole stretches from `bytes` into `batch`, one at a time:
// a kernel of vectors each ahead of its marking. (A kernel of words spends its time
// classifying, and would only run short of registers for it.)
[[gnu::always_inline]] inline void MarkEach(MarkState& state, const char* bytes,
                                            std::size_t stretches, MarkedStretch* batch) {
  if constexpr (kLaneBytes < 16) {
    for (MarkedStretch* const end = batch + stretches; batch != end;
         ++batch, bytes += kStretchBytes) {
      MarkStretch(Classify(bytes), kStretchBytes, state, *batch);
    }
  } else {
    ClassifyAhead(
        stretches,
        [&]() __attribute__((always_inline)) {
          const StretchMasks stretch = Classify(bytes);
          bytes += kStretchBytes;
          return stretch;
        },
        [&](const StretchMasks& stretch) __attribute__((always_inline)) {
          MarkStretch(stretch, kStretchBytes, state, *batch++);
        });
  }
}

// Classifies and marks `stretches` whole stretches from `bytes` into `batch`, one at a
// time, where the kernel does not mark in lanes. (A function of its own, so that the
// values it works with keep to registers.)
[[gnu::noinline]] inline void MarkBatch(TextCounter& counter, const char* bytes,
                                        std::size_t stretches, MarkedStretch* batch) {
  MarkState state(counter);
  MarkEach(state, bytes, stretches, batch);
  state.Into(counter);
}

// The type a kernel marks its batches in, with MarkInLanes below: a kernel that does
// declares a function of this name that returns it, before this is included, which is
// chosen over this one, whose type, void, says it marks one stretch at a time. (Only
// declared: its type is all that is asked of it.)
template <typename = void>
void MarkingLanes();
using KernelLanes = decltype(MarkingLanes());

// Whether the kernel marks in lanes, and so looks for a NUL byte and the watched one as it
// classifies, where the others look for them first.
inline constexpr bool kMarksInLanes = !std::is_void_v<KernelLanes>;

// The stretches of a batch may be marked in lanes, a stretch's mask in each lane of the
// kernel's `Lanes` type: lane i marks a run of the batch's stretches in a row, one stretch
// a step, as MarkStretch marks one, and all lanes take their steps at once. A lane's
// steps wait on its own step before alone, never on another lane's, and each is done in
// the lane by the processor's plainest instructions. The kernel gives the rules' Add,
// ShiftUp, ShiftDown, Any and CarryOut for it (stretch_rules.h), each lane on its own, and
//   Lanes LoadLanes(const Mask* masks)          the lanes from masks in a row;
//   Lanes LanesUp(const Lanes& lanes)           each lane moved up one, lane 0 cleared;
//   Lanes FirstLaneFrom(const Lanes& lanes, Mask first)
//                                               lane 0 made `first`;
//   bool AnyInEachLane(const Lanes& lanes)      whether every lane has a bit set;
//   Mask LastLane(const Lanes& lanes);
//   Lanes Lowest(const Lanes& lanes)            each lane's lowest bit set;
//   Lanes WhereZero(const Lanes& lanes)         each lane all ones where it is 0, else 0;
//   Lanes LeadingOnes(const Lanes& lanes)       how many bits are set at each lane's top;
//   Lanes operator+(const Lanes&, const Lanes&) lane by lane;
//   Lane Toggled(const Lane& lane, char byte)   each byte of `lane` xor-ed with `byte`;
//   static constexpr bool Lanes::kRunsAhead
//                                               whether the next step's runs are to be
//                                               followed before a step is finished, where
//                                               the processor has the registers for both;
//   void WriteMarkedLanes(const stretch_rules::BasicStretchMarks<Lanes>& marks,
//                         const Lanes& reopened, MarkedStretch* first, std::size_t apart)
//                                               the lanes' marks as MarkedStretch, lane i's
//                                               at `first + i * apart`.
template <typename Lanes>
struct LaneRuns {
  Lanes inToken, leadingZeros, fractionZeros, integerPart;
};

// The runs through a step's stretches, one in each lane, as MarkStretch follows them, and
// the zeros left open before them that count after all: `openZeros` counts each lane's,
// and LeaveLaneZerosOpen adds the step's.
template <typename Lanes>
struct LaneRunMarks {
  stretch_rules::RunMarks<Lanes> runMarks;
  Lanes reopened;
};

template <typename Lanes>
[[gnu::always_inline]] inline LaneRunMarks<Lanes> MarkLaneRuns(
    const stretch_rules::BasicStretchMasks<Lanes>& stretches, LaneRuns<Lanes>& runs,
    Lanes& openZeros) {
  // As ReopenedZeros: zeros left open count unless the first byte that is not a zero is an
  // end, and stay open through a stretch of zeros.
  const Lanes nonZeros = ~stretches.zeros;
  const Lanes noNonZero = WhereZero(nonZeros);
  const Lanes firstIsEnd = ~WhereZero(Lowest(nonZeros) & stretches.ends);
  const Lanes reopened = openZeros & ~(firstIsEnd | noNonZero);
  openZeros = openZeros & noNonZero;
  return {stretch_rules::MarkRuns(stretches, runs), reopened};
}

// As LeaveZerosOpen: a lane's integer zeros at its top, none where its top bit is clear.
template <typename Lanes>
[[gnu::always_inline]] inline void LeaveLaneZerosOpen(Lanes& openZeros, const Lanes& integerZeros) {
  openZeros = openZeros + LeadingOnes(integerZeros);
}

// Classifies the stretch from `bytes`, and makes each byte of `nul` the lesser of it and
// the stretch's bytes there, 0 where any has been a NUL, and each of `watched` the
// lesser of it and theirs xor-ed with `byte`, 0 where any has been that byte. (A template
// over the lane, as FindNul is, for kernels of words, which have neither.)
template <typename SomeLane>
[[gnu::always_inline]] inline StretchMasks ClassifyNoting(const char* bytes, SomeLane& nul,
                                                          SomeLane& watched, char byte) {
  for (std::size_t at = 0; at < kStretchBytes; at += kLaneBytes) {
    const SomeLane lane = Load(bytes + at);
    nul = Least(nul, lane);
    watched = Least(watched, Toggled(lane, byte));
  }
  return Classify(bytes);
}

// Classifies and marks `stretches` whole stretches from `bytes` into `batch` in lanes, the
// last few one at a time, where the kernel marks in lanes. Each lane's run begins where the
// one below ends, and takes the runs of the rules from the stretch before it, that lane's
// last, marked again from a blank start: the runs after a stretch are those of its last
// token, the same from any start wherever it has whitespace, where tokens begin afresh.
// Lane 0 takes the counter's. Where a lane's stretch before has none (a token of more
// than 64 bytes there), the batch is marked one stretch at a time. A NUL byte and the
// byte `watched` are looked for as the stretches are classified: where there is a NUL,
// this returns false, having marked nothing; where `watched` lies in them, `seen` is set.
template <typename Lanes>
[[gnu::noinline]] inline bool MarkInLanes(TextCounter& counter, const char* bytes,
                                          std::size_t stretches, MarkedStretch* batch, char watched,
                                          bool& seen) {
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(Mask);
  MarkState state(counter);
  const std::size_t steps = stretches / kLanes;  // each lane's stretches
  // The stretches' masks, each step's lanes in a row: lane i's stretch of step j, the
  // batch's `i * steps + j`-th, at `j * kLanes + i`.
  alignas(64) Mask ends[kBatchStretches / kLanes * kLanes];
  alignas(64) Mask zeros[kBatchStretches / kLanes * kLanes];
  alignas(64) Mask points[kBatchStretches / kLanes * kLanes];
  const std::size_t inLanes = steps * kLanes;
  // Both from the first lane's bytes, none of them 0 unless one is a NUL, which is
  // looked at first.
  Lane nul = Load(bytes);
  Lane watchedHere = nul;
  for (std::size_t lane = 0; lane < kLanes && steps != 0; ++lane) {
    for (std::size_t step = 0; step < steps; ++step) {
      const StretchMasks stretch =
          ClassifyNoting(bytes + (lane * steps + step) * kStretchBytes, nul, watchedHere, watched);
      ends[step * kLanes + lane] = stretch.ends;
      zeros[step * kLanes + lane] = stretch.zeros;
      points[step * kLanes + lane] = stretch.points;
    }
  }
  const char* const rest = bytes + inLanes * kStretchBytes;
  const std::size_t restBytes = (stretches - inLanes) * kStretchBytes;
  if (Bits(Equal(nul, '\0')) != 0 || FindNul(rest, restBytes) != restBytes) [[unlikely]] {
    return false;
  }
  if (Bits(Equal(watchedHere, '\0')) != 0 || FindByte(rest, restBytes, watched) != restBytes)
      [[unlikely]] {
    seen = true;
  }
  const auto masksOf = [&](std::size_t step) {
    return stretch_rules::BasicStretchMasks<Lanes>{LoadLanes(ends + step * kLanes),
                                                   LoadLanes(zeros + step * kLanes),
                                                   LoadLanes(points + step * kLanes)};
  };
  std::size_t marked = 0;
  if (steps != 0) {
    const stretch_rules::BasicStretchMasks<Lanes> last = masksOf(steps - 1);
    // Lane 0's stretch before stands as a stretch of spaces.
    const stretch_rules::BasicStretchMasks<Lanes> before = {
        FirstLaneFrom(LanesUp(last.ends), ~Mask{0}), LanesUp(last.zeros), LanesUp(last.points)};
    if (AnyInEachLane(before.ends)) [[likely]] {
      LaneRuns<Lanes> runs{};
      Lanes openZeros{};
      LeaveLaneZerosOpen(openZeros, MarkLaneRuns(before, runs, openZeros).runMarks.integerZeros);
      const auto fromState = [](Lanes lanes, Mask bit) { return FirstLaneFrom(lanes, bit << 63); };
      runs = {fromState(runs.inToken, state.runs.inToken),
              fromState(runs.leadingZeros, state.runs.leadingZeros),
              fromState(runs.fractionZeros, state.runs.fractionZeros),
              fromState(runs.integerPart, state.runs.integerPart)};
      openZeros = FirstLaneFrom(openZeros, state.openZeros);
      const auto finish = [&](const LaneRunMarks<Lanes>& marks, std::size_t step) {
        WriteMarkedLanes(
            stretch_rules::FinishMarks(
                marks.runMarks,
                [](Lanes bits, Lanes seeds) { return stretch_rules::RunsBackFrom(bits, seeds); }),
            marks.reopened, batch + step, steps);
      };
      if constexpr (Lanes::kRunsAhead) {
        // Each step's runs are followed before the step before is finished, so that the
        // runs, on which the next step waits, come first to the processor.
        const auto markRuns = [&](std::size_t step) {
          const LaneRunMarks<Lanes> marks = MarkLaneRuns(masksOf(step), runs, openZeros);
          LeaveLaneZerosOpen(openZeros, marks.runMarks.integerZeros);
          return marks;
        };
        LaneRunMarks<Lanes> ahead = markRuns(0);
        for (std::size_t step = 0; step < steps; ++step) {
          const LaneRunMarks<Lanes> here = ahead;
          if (step + 1 < steps) ahead = markRuns(step + 1);
          finish(here, step);
        }
      } else {
        for (std::size_t step = 0; step < steps; ++step) {
          const LaneRunMarks<Lanes> here = MarkLaneRuns(masksOf(step), runs, openZeros);
          finish(here, step);
          LeaveLaneZerosOpen(openZeros, here.runMarks.integerZeros);
        }
      }
      state.runs = {LastLane(runs.inToken) >> 63, LastLane(runs.leadingZeros) >> 63,
                    LastLane(runs.fractionZeros) >> 63, LastLane(runs.integerPart) >> 63};
      state.openZeros = LastLane(openZeros);
      marked = inLanes;
    }
  }
  MarkEach(state, bytes + marked * kStretchBytes, stretches - marked, batch + marked);
  state.Into(counter);
  return true;
}

// Counts the stretches of the text's next `size` bytes, which end at its first NUL byte,
// if any, found first or as the stretches are marked (`size` is then cut there); false
// when the sink stops. Where the marking looks at the bytes, `seen` is set if `watched`
// lies in them.
template <typename Sink>
[[gnu::always_inline]] inline bool CountStretches(TextCounter& count, const char* bytes,
                                                  std::size_t& size, Sink& sink, char watched,
                                                  bool& seen) {
  MarkedStretch batch[kBatchStretches];
  std::size_t at = 0;
  while (size - at >= kStretchBytes) {
    const std::size_t stretches = std::min((size - at) / kStretchBytes, kBatchStretches);
    if constexpr (kMarksInLanes) {
      if (!MarkInLanes<KernelLanes>(count, bytes + at, stretches, batch, watched, seen))
          [[unlikely]] {
        size = at + FindNul(bytes + at, size - at);
        continue;
      }
    } else {
      MarkBatch(count, bytes + at, stretches, batch);
    }
    if (!CountBatch(batch, stretches, count.offset + at, count, sink)) return false;
    at += stretches * kStretchBytes;
  }
  if (kMarksInLanes) {
    size = at + FindNul(bytes + at, size - at);
    if (FindByte(bytes + at, size - at, watched) != size - at) seen = true;
  }
  if (at == size) return true;

  // The last bytes, fewer than a stretch, are read from a stretch of their own, at its
  // end: the bytes before them go on as the text before did, zeros within a token (they
  // leave every run of the rules as it was) and spaces between tokens. The stretch may
  // start before the text does; places in it come out right all the same, as unsigned
  // sums do.
  const auto rest = static_cast<unsigned>(size - at);
  const std::size_t filler = kStretchBytes - rest;
  alignas(kStretchBytes) char last[kStretchBytes];
  std::memset(last, count.runs.inToken != 0 ? '0' : ' ', filler);
  std::memcpy(last + filler, bytes + at, rest);
  MarkState state(count);
  MarkStretch(Classify(last), rest, state, batch[0]);
  state.Into(count);
  return CountBatch(batch, 1, count.offset + at - filler, count, sink);
}

// Ends the text: its last token, if one runs on, is handed to `sink`.
template <typename Sink>
[[gnu::always_inline]] inline void EndText(TextCounter& counter, Sink& sink) {
  // A stretch of spaces after the text ends the token that runs on.
  MarkedStretch marked;
  MarkState state(counter);
  MarkStretch(StretchMasks{~Mask{0}, 0, 0}, kStretchBytes, state, marked);
  state.Into(counter);
  CountBatch(&marked, 1, counter.offset, counter, sink);
  counter.ended = true;
}

// The byte a sink watches for, or NUL, which ends the text, where it watches for none.
template <typename Sink>
constexpr char WatchedByte() {
  if constexpr (requires { Sink::kWatchedByte; }) {
    return Sink::kWatchedByte;
  } else {
    return '\0';
  }
}

template <typename Sink>
Counted<Sink> CountPiece(TextCounter& counter, const char* bytes, std::size_t size, Sink sink) {
  if (counter.ended || size == 0) return {0, sink};
  // Worked on in copies, kept at hand where the sink's writes cannot be taken to change
  // them.
  TextCounter count = counter;
  Sink to = sink;
  // A NUL byte ends the text, and the token before it; it and the watched byte are looked
  // for here, or as the stretches are marked.
  constexpr char kWatched = WatchedByte<Sink>();
  std::size_t text = size;
  bool seen = false;
  if constexpr (!kMarksInLanes) {
    text = FindNul(bytes, size);
    if constexpr (kWatched != '\0') seen = FindByte(bytes, text, kWatched) != text;
  }
  std::size_t taken = 0;
  if (CountStretches(count, bytes, text, to, kWatched, seen)) {
    taken = text;
    count.offset += text;
    if (text < size) EndText(count, to);
  }
  counter = count;
  return {taken, to, kWatched != '\0' && seen};
}

template <typename Sink>
Sink FinishText(TextCounter& counter, Sink sink) {
  if (!counter.ended) EndText(counter, sink);
  return sink;
}

// Writes the texts of the eight counts from `counts` at `into`, each followed by `after`,
// and returns where they end; or returns null, having written nothing, if it cannot write
// them all at once. A kernel's own, a function of the same name given before this is
// included, is chosen over this one, which writes eight counts below 10 (four groups in
// five, in numbers) where each text is four bytes: two counts in a word, each added to
// the figure's byte of the text of 0.
template <typename = void>
inline char* WriteEightCounts(const std::int32_t* counts, const TextAfterCount& after, char* into) {
  if (after.size != 3) return nullptr;
  const char zero[8] = {'0', after.bytes[0], after.bytes[1], after.bytes[2],
                        '0', after.bytes[0], after.bytes[1], after.bytes[2]};
  std::uint64_t zeros;
  std::memcpy(&zeros, zero, sizeof zeros);
  std::uint64_t pairs[4];
  for (std::size_t i = 0; i < 4; ++i) std::memcpy(&pairs[i], counts + 2 * i, sizeof pairs[i]);
  // Counts are never negative, and one is 10 or more where adding 6 to it reaches 16.
  constexpr std::uint64_t kSixEach = 6 | std::uint64_t{6} << 32;
  constexpr std::uint64_t kSixteenOrMore = ~std::uint64_t{15} & ~(std::uint64_t{15} << 32);
  if (((pairs[0] + kSixEach) | (pairs[1] + kSixEach) | (pairs[2] + kSixEach) |
       (pairs[3] + kSixEach)) &
      kSixteenOrMore) {
    return nullptr;
  }
  // The figure is the first of a text's four bytes: in a count's low byte or its high one.
  constexpr unsigned kFigureShift = std::endian::native == std::endian::little ? 0 : 24;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint64_t texts = zeros + (pairs[i] << kFigureShift);
    std::memcpy(into + 8 * i, &texts, sizeof texts);
  }
  return into + 32;
}

// Writes the texts of the sixteen counts from `counts` at `into` as WriteEightCounts does,
// or returns null, having written nothing, where it cannot write them all at once. A
// kernel's own, a function of the same name given before this is included, is chosen over
// this one, which never can: eight at a time are written then.
template <typename = void>
inline char* WriteSixteenCounts(const std::int32_t*, const TextAfterCount&, char*) {
  return nullptr;
}

// Writes the texts of the eight counts from `counts` at `into`, and returns where they end.
template <TextAfterCount kAfter>
[[gnu::always_inline]] inline char* WriteEightCountsOrEach(const std::int32_t* count, char* into) {
  if (char* const end = WriteEightCounts(count, kAfter, into)) return end;
  // Eight counts below 64, as almost all are, are written without a look at each one's
  // size: the counts or-ed together, two in a word, have no bit of 64 or above.
  std::uint64_t pairs[4];
  for (std::size_t i = 0; i < 4; ++i) std::memcpy(&pairs[i], count + 2 * i, sizeof pairs[i]);
  if (((pairs[0] | pairs[1] | pairs[2] | pairs[3]) & ~std::uint64_t{0x0000003F0000003F}) == 0) {
    for (std::size_t i = 0; i < 8; ++i) {
      into = WriteShortCount<kAfter>(static_cast<std::uint32_t>(count[i]), into);
    }
    return into;
  }
  for (std::size_t i = 0; i < 8; ++i) into = WriteCount<kAfter>(count[i], into);
  return into;
}

// Sixteen counts at a time where the kernel writes them at once, otherwise eight, then
// the last few one at a time. (A function of its own, so that the choice among the
// kernels' stays small enough to be inlined into the loop that hands a batch's counts
// over.)
template <TextAfterCount kAfter>
[[gnu::noinline]] char* WriteCounts(std::span<const std::int32_t> counts, char* into) {
  const std::int32_t* count = counts.data();
  const std::int32_t* const end = count + counts.size();
  for (; end - count >= 16; count += 16) {
    if (char* const written = WriteSixteenCounts(count, kAfter, into)) {
      into = written;
      continue;
    }
    into = WriteEightCountsOrEach<kAfter>(count, into);
    into = WriteEightCountsOrEach<kAfter>(count + 8, into);
  }
  if (end - count >= 8) {
    into = WriteEightCountsOrEach<kAfter>(count, into);
    count += 8;
  }
  for (; count != end; ++count) into = WriteCount<kAfter>(*count, into);
  return into;
}
