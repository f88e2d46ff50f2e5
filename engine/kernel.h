#pragma once

// A scan kernel's contract: the type a kernel's translation unit defines, what it must
// supply (`ScanKernel`, checked at compile time) and what it may (`PlainKernel`'s
// constants, each set where the kernel has its own way). docs/design.md has the table.

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "chunk_rules.h"
#include "lanes.h"
#include "velmora/engine.h"

namespace {

/// How a kernel lists a chunk's counts.
enum class Listing {
  kEach,          // the block loop's: a step per token, with popcount
  kRunningCount,  // the block loop's for plain arithmetic (ListCountsByRunningCount)
  kOwn,           // the kernel's own ListCounts
};

/// What every kernel starts from: no optional part of its own. A kernel derives from it
/// and sets a constant for each part it supplies.
struct PlainKernel {
  static constexpr bool kOwnWhitespace = false;  // Whitespace(bytes)
  static constexpr bool kOwnClassify = false;    // Classify(chunk): masks of a whole chunk
  static constexpr bool kOwnRunsBack = false;    // RunsBackFrom(bits, seeds)
  static constexpr Listing kListing = Listing::kEach;
  static constexpr bool kWritesEight = false;     // WriteEightCounts<kAfterSize>(counts, ...)
  static constexpr bool kWritesSixteen = false;   // WriteSixteenCounts<kAfterSize>(counts, ...)
  static constexpr unsigned kMarkingLanes = 1;    // chunks marked at once: 1, 2, 4 or 8
  static constexpr bool kRunsAhead = false;       // follow a step's runs before the last ends
  static constexpr bool kOwnLeadingOnes = false;  // LeadingOnes(lanes), a vector count
  static constexpr bool kOwnTokenCopy = false;    // CopyToken(token, length, at), tokens.h
};

template <typename K>
using BytesOf = typename K::Bytes;
template <typename K>
using FlagsOf = typename K::Flags;

/// What every kernel supplies: how it loads bytes (`kBytesAtOnce` of them, 64 or a part
/// of 64) and turns them into flags and masks.
template <typename K>
concept LoadsAndCompares = requires(const char* bytes, const BytesOf<K>& loaded,
                                    const FlagsOf<K>& flags, Mask mask) {
  requires 64 % K::kBytesAtOnce == 0;
  { K::Load(bytes) } -> std::same_as<BytesOf<K>>;
  { K::Equal(loaded, 'a') } -> std::same_as<FlagsOf<K>>;
  { K::InRange(loaded, 'a', 'z') } -> std::same_as<FlagsOf<K>>;
  { K::Or(flags, flags) } -> std::same_as<FlagsOf<K>>;
  { K::Movemask(flags) } -> std::same_as<Mask>;
  { K::Popcount(mask) } -> std::same_as<unsigned>;
};

/// A kernel of vectors (16 bytes at once or more) also finds a NUL byte, and where it
/// marks in lanes the byte a caller looks for, by the unsigned min of its bytes.
template <typename K>
concept FindsByMin = K::kBytesAtOnce < 16 ||
                     requires(const BytesOf<K>& loaded){{K::Min(loaded, loaded)}
                                                        -> std::same_as<BytesOf<K>>;
{ K::Xor(loaded, 'a') } -> std::same_as<BytesOf<K>>;
};  // namespace

// Each optional part that a kernel says it has, it has.
template <typename K>
concept OwnWhitespaceIfSaid = !K::kOwnWhitespace || requires(const BytesOf<K>& loaded) {
  { K::Whitespace(loaded) } -> std::same_as<FlagsOf<K>>;
};
template <typename K>
concept OwnClassifyIfSaid = !K::kOwnClassify || requires(const char* bytes) {
  { K::Classify(bytes) } -> std::same_as<ChunkMasks<Mask>>;
};
template <typename K>
concept OwnRunsBackIfSaid = !K::kOwnRunsBack || requires(Mask mask) {
  { K::RunsBackFrom(mask, mask) } -> std::same_as<Mask>;
};
template <typename K>
concept OwnListingIfSaid = K::kListing != Listing::kOwn ||
                           requires(Mask mask, std::int32_t* counts) {
  { K::ListCounts(mask, mask, counts) } -> std::same_as<std::uint64_t>;
};
template <typename K>
concept WritersIfSaid = requires(const std::int32_t* counts, const CountText& text, char* into) {
  requires !K::kWritesEight || requires {
    { K::template WriteEightCounts<3>(counts, text, into) } -> std::same_as<char*>;
  };
  requires !K::kWritesSixteen || requires {
    { K::template WriteSixteenCounts<3>(counts, text, into) } -> std::same_as<char*>;
  };
};
/// A kernel that marks in lanes gives the test of a vector of masks for any bit set.
template <typename K>
concept LanesIfSaid = (K::kMarkingLanes == 1 && !K::kRunsAhead && !K::kOwnLeadingOnes) ||
                      ((K::kMarkingLanes == 2 || K::kMarkingLanes == 4 || K::kMarkingLanes == 8) &&
                       K::kBytesAtOnce >= 16 && requires(MaskVectorOf<K::kMarkingLanes> lanes) {
                         { K::AnyBit(lanes) } -> std::same_as<bool>;
                         requires !K::kOwnLeadingOnes || requires {
                           {
                             K::LeadingOnes(lanes)
                             } -> std::same_as<MaskVectorOf<K::kMarkingLanes>>;
                         };
                       });

template <typename K>
concept OwnTokenCopyIfSaid = !K::kOwnTokenCopy || requires(const char* token, char* at) {
  requires K::kOwnCopyBytes <= 64;
  { K::CopyToken(token, std::size_t{1}, at) } -> std::same_as<bool>;
};

template <typename K>
concept ScanKernel = std::derived_from<K, PlainKernel> && LoadsAndCompares<K> && FindsByMin<K> &&
    OwnWhitespaceIfSaid<K> && OwnClassifyIfSaid<K> && OwnRunsBackIfSaid<K> && OwnListingIfSaid<K> &&
    WritersIfSaid<K> && LanesIfSaid<K> && OwnTokenCopyIfSaid<K>;

/// The kernel's features, as `KernelFeatures` gives them to the tests.
template <typename K>
constexpr unsigned FeatureBitsOf() {
  const auto bit = [](bool has, KernelFeature feature) { return has ? unsigned{feature} : 0u; };
  return bit(K::kOwnWhitespace, kOwnWhitespace) | bit(K::kOwnClassify, kOwnClassify) |
         bit(K::kOwnRunsBack, kOwnRunsBack) |
         bit(K::kListing == Listing::kRunningCount, kListsByRunningCount) |
         bit(K::kListing == Listing::kOwn, kOwnListing) | bit(K::kWritesEight, kWritesEight) |
         bit(K::kWritesSixteen, kWritesSixteen) | bit(K::kRunsAhead, kRunsAhead) |
         bit(K::kOwnLeadingOnes, kOwnLeadingOnes) | bit(K::kOwnTokenCopy, kOwnTokenCopy);
}

}  // namespace
