#pragma once

// `Lanes<K>`: kernel K's `kMarkingLanes` chunks' masks, one in each lane of a vector, and
// what the rules ask of it, written once over GCC's and clang's vector extensions; the
// test for any bit set is the kernel's (`AnyBit`). Each lane is worked on as a `Mask`.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "chunk_rules.h"

namespace {

template <unsigned kCount>
struct MaskVector {
  using Type [[gnu::vector_size(8 * kCount), gnu::may_alias]] = Mask;
};
/// `kCount` masks in one vector.
template <unsigned kCount>
using MaskVectorOf = typename MaskVector<kCount>::Type;

template <typename K>
struct Lanes {
  static constexpr unsigned kCount = K::kMarkingLanes;
  using Vector = MaskVectorOf<kCount>;
  Vector lanes;
};

template <typename K>
[[gnu::always_inline]] inline Lanes<K> operator~(Lanes<K> a) {
  return {~a.lanes};
}
template <typename K>
[[gnu::always_inline]] inline Lanes<K> operator&(Lanes<K> a, Lanes<K> b) {
  return {a.lanes & b.lanes};
}
template <typename K>
[[gnu::always_inline]] inline Lanes<K> operator|(Lanes<K> a, Lanes<K> b) {
  return {a.lanes | b.lanes};
}
template <typename K>
[[gnu::always_inline]] inline Lanes<K> operator+(Lanes<K> a, Lanes<K> b) {
  return {a.lanes + b.lanes};
}
template <typename K>
[[gnu::always_inline]] inline Lanes<K>& operator&=(Lanes<K>& a, Lanes<K> b) {
  return a = a & b;
}
template <typename K>
[[gnu::always_inline]] inline Lanes<K>& operator|=(Lanes<K>& a, Lanes<K> b) {
  return a = a | b;
}

// As chunk_rules.h's, each lane alone. A lane's carry goes on as the lane itself, into the
// same lane of the next step: Add and ShiftUp take its last bit.
template <typename K>
[[gnu::always_inline]] inline Lanes<K> CarryOut(Lanes<K> bits) {
  return bits;
}
template <typename K>
[[gnu::always_inline]] inline Lanes<K> Add(Lanes<K> a, Lanes<K> b, Lanes<K> carry) {
  return {a.lanes + b.lanes + (carry.lanes >> 63)};
}
template <typename K>
[[gnu::always_inline]] inline Lanes<K> ShiftUp(Lanes<K> bits, Lanes<K> bitIn) {
  return {bits.lanes << 1 | bitIn.lanes >> 63};
}
template <unsigned kBytes, typename K>
[[gnu::always_inline]] inline Lanes<K> ShiftDown(Lanes<K> bits) {
  return {bits.lanes >> kBytes};
}

template <typename K>
[[gnu::always_inline]] inline bool Any(Lanes<K> bits) {
  return K::AnyBit(bits.lanes);
}

/// The lanes from `masks`, aligned to the vector.
template <typename K>
[[gnu::always_inline]] inline Lanes<K> LoadLanes(const Mask* masks) {
  Lanes<K> lanes;
  std::memcpy(&lanes.lanes, __builtin_assume_aligned(masks, sizeof lanes), sizeof lanes);
  return lanes;
}

/// Each lane moved up one, lane 0 cleared.
template <typename K>
[[gnu::always_inline]] inline Lanes<K> LanesUp(Lanes<K> lanes) {
  return [&]<std::size_t... kLane>(std::index_sequence<kLane...>) {
    return Lanes<K>{__builtin_shufflevector(lanes.lanes, typename Lanes<K>::Vector{},
                                            (kLane == 0 ? Lanes<K>::kCount : kLane - 1)...)};
  }
  (std::make_index_sequence<Lanes<K>::kCount>{});
}

// No lane is read or written alone but by way of memory or a shuffle: GCC would then
// keep each vector of lanes in pieces, and put it together again at every step.

/// `lanes` with lane 0 made `first`.
template <typename K>
[[gnu::always_inline]] inline Lanes<K> FirstLaneFrom(Lanes<K> lanes, Mask first) {
  return [&]<std::size_t... kLane>(std::index_sequence<kLane...>) {
    const typename Lanes<K>::Vector firsts = typename Lanes<K>::Vector{} + first;
    return Lanes<K>{
        __builtin_shufflevector(lanes.lanes, firsts, (kLane == 0 ? Lanes<K>::kCount : kLane)...)};
  }
  (std::make_index_sequence<Lanes<K>::kCount>{});
}

template <typename K>
[[gnu::always_inline]] inline Mask LastLane(Lanes<K> lanes) {
  alignas(sizeof lanes) Mask each[Lanes<K>::kCount];
  std::memcpy(each, &lanes.lanes, sizeof each);
  return each[Lanes<K>::kCount - 1];
}

/// Each lane's lowest set bit.
template <typename K>
[[gnu::always_inline]] inline Lanes<K> Lowest(Lanes<K> lanes) {
  return {lanes.lanes & -lanes.lanes};
}

/// Each lane all ones where it is 0, else 0.
template <typename K>
[[gnu::always_inline]] inline Lanes<K> WhereZero(Lanes<K> lanes) {
  return {static_cast<typename Lanes<K>::Vector>(lanes.lanes == 0)};
}

template <typename K>
[[gnu::always_inline]] inline bool AnyInEachLane(Lanes<K> lanes) {
  return !Any(WhereZero(lanes));
}

/// How many bits are set at each lane's top, one lane at a time, by way of memory: a lane
/// with its top bit set, the only kind that has any, is rare in numbers.
template <typename K>
[[gnu::always_inline]] inline Lanes<K> LeadingOnes(Lanes<K> lanes) {
  if (!Any(Lanes<K>{lanes.lanes >> 63})) [[likely]] {
    return Lanes<K>{};
  }
  alignas(sizeof lanes) Mask each[Lanes<K>::kCount];
  std::memcpy(each, &lanes.lanes, sizeof each);
  for (Mask& lane : each) lane = static_cast<Mask>(std::countl_one(lane));
  std::memcpy(&lanes.lanes, each, sizeof each);
  return lanes;
}

}  // namespace
