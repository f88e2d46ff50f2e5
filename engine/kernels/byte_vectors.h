#pragma once

// A chunk's bytes as `kCount` vectors of `kWidth` bytes, and the comparisons every kernel
// of such vectors makes, written once over GCC's and clang's vector extensions. A flag is
// a byte of all ones; the kernel adds its movemask and popcount.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernel.h"

namespace {

template <std::size_t kWidth, std::size_t kCount>
struct ByteVectors {
  using Vector [[gnu::vector_size(kWidth)]] = std::uint8_t;
  Vector vectors[kCount];
};

template <std::size_t kWidth, std::size_t kCount>
struct VectorKernel : PlainKernel {
  using Bytes = ByteVectors<kWidth, kCount>;
  using Flags = Bytes;
  using Vector = typename Bytes::Vector;
  static constexpr std::size_t kBytesAtOnce = kWidth * kCount;

  static Bytes Load(const char* bytes) {
    Bytes loaded;
    for (std::size_t i = 0; i < kCount; ++i) {
      std::memcpy(&loaded.vectors[i], bytes + i * kWidth, kWidth);
    }
    return loaded;
  }
  static Flags Equal(const Bytes& loaded, char byte) {
    Flags flags;
    for (std::size_t i = 0; i < kCount; ++i) {
      flags.vectors[i] =
          __builtin_bit_cast(Vector, loaded.vectors[i] == static_cast<std::uint8_t>(byte));
    }
    return flags;
  }
  // The bytes from `low` to `high` are those at most `high - low` above `low`, unsigned.
  static Flags InRange(const Bytes& loaded, char low, char high) {
    Flags flags;
    for (std::size_t i = 0; i < kCount; ++i) {
      const Vector aboveLow = loaded.vectors[i] - static_cast<std::uint8_t>(low);
      flags.vectors[i] =
          __builtin_bit_cast(Vector, aboveLow <= static_cast<std::uint8_t>(high - low));
    }
    return flags;
  }
  static Flags Or(const Flags& a, const Flags& b) {
    Flags flags;
    for (std::size_t i = 0; i < kCount; ++i) flags.vectors[i] = a.vectors[i] | b.vectors[i];
    return flags;
  }
  static Bytes Min(const Bytes& a, const Bytes& b) {
    Bytes least;
    for (std::size_t i = 0; i < kCount; ++i) {
      least.vectors[i] = a.vectors[i] < b.vectors[i] ? a.vectors[i] : b.vectors[i];
    }
    return least;
  }
  static Bytes Xor(const Bytes& loaded, char byte) {
    Bytes toggled;
    for (std::size_t i = 0; i < kCount; ++i) {
      toggled.vectors[i] = loaded.vectors[i] ^ static_cast<std::uint8_t>(byte);
    }
    return toggled;
  }
};

}  // namespace
