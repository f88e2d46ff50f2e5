// Kernels for x86 processors with AVX2 (and BMI and POPCNT, which all of them have): a
// stretch as two vectors of 32 bytes. Where BMI2's bit deposit and extract are quick, a
// whole number's trailing zeros are found with them.
#pragma once

#include <cpuid.h>
#include <immintrin.h>

#include <bit>

#include "target_region.h"

VELMORA_TARGET_REGION("avx2,bmi,popcnt")
namespace avx2_stretch {

inline constexpr std::size_t kLaneBytes = 64;

struct Lane {
  __m256i vectors[2];
};

// A flag is a byte of all ones.
using Flags = Lane;

inline Lane Load(const char* bytes) {
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes) + 1)};
}

inline Flags Equal(const Lane& lane, char byte) {
  const __m256i bytes = _mm256_set1_epi8(byte);
  return {_mm256_cmpeq_epi8(lane.vectors[0], bytes), _mm256_cmpeq_epi8(lane.vectors[1], bytes)};
}

// The bytes from `low` to `high` are those at most `high - low` above `low`, unsigned.
inline Flags InRange(const Lane& lane, char low, char high) {
  Flags flags;
  for (int i = 0; i < 2; ++i) {
    const __m256i aboveLow = _mm256_sub_epi8(lane.vectors[i], _mm256_set1_epi8(low));
    flags.vectors[i] = _mm256_cmpeq_epi8(
        _mm256_min_epu8(aboveLow, _mm256_set1_epi8(static_cast<char>(high - low))), aboveLow);
  }
  return flags;
}

inline Flags operator|(const Flags& a, const Flags& b) {
  return {_mm256_or_si256(a.vectors[0], b.vectors[0]), _mm256_or_si256(a.vectors[1], b.vectors[1])};
}

inline std::uint64_t Bits(const Flags& flags) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags.vectors[0]))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags.vectors[1]))} << 32;
}

inline std::size_t BitsSet(std::uint64_t bits) {
  return static_cast<std::size_t>(__builtin_popcountll(bits));
}

}  // namespace avx2_stretch

namespace avx2 {

using namespace avx2_stretch;
// A whole number's trailing zeros are found by the rules' own shifts.
using stretch_rules::RunsBackFrom;

#include "block_loop.h"

}  // namespace avx2
VELMORA_TARGET_REGION_END

VELMORA_TARGET_REGION("avx2,bmi,bmi2,popcnt")
namespace avx2_bmi2 {

using namespace avx2_stretch;

// PEXT and PDEP on 64 bits: a 32-bit program has them on 32 bits only, and does each half.
#if defined(__x86_64__)
inline std::uint64_t Extract(std::uint64_t bits, std::uint64_t mask) {
  return _pext_u64(bits, mask);
}
inline std::uint64_t Deposit(std::uint64_t bits, std::uint64_t mask) {
  return _pdep_u64(bits, mask);
}
#else
inline std::uint64_t Extract(std::uint64_t bits, std::uint64_t mask) {
  const auto low = static_cast<std::uint32_t>(mask);
  const auto high = static_cast<std::uint32_t>(mask >> 32);
  return _pext_u32(static_cast<std::uint32_t>(bits), low) |
         std::uint64_t{_pext_u32(static_cast<std::uint32_t>(bits >> 32), high)}
             << std::popcount(low);
}
inline std::uint64_t Deposit(std::uint64_t bits, std::uint64_t mask) {
  const auto low = static_cast<std::uint32_t>(mask);
  const auto high = static_cast<std::uint32_t>(mask >> 32);
  return _pdep_u32(static_cast<std::uint32_t>(bits), low) |
         std::uint64_t{_pdep_u32(static_cast<std::uint32_t>(bits >> std::popcount(low)), high)}
             << 32;
}
#endif

// The runs of `bits` that end at `seeds`, as stretch_rules::RunsBackFrom finds them, in a
// few steps whatever their length. The runs are taken in order, the k-th beginning at the
// k-th of their first bits and ending at the k-th of their last: PEXT gathers from the
// last bits whether each run ends at a seed, PDEP puts that on the runs' first bits, and
// the bit just past a run less its first bit is the run. A run that ends at the
// stretch's last byte has its bit past it at 2^64, which is 0 here: modulo 2^64, the
// difference is still the run.
inline stretch_rules::Mask RunsBackFrom(stretch_rules::Mask bits, stretch_rules::Mask seeds) {
  const stretch_rules::Mask firsts = bits & ~(bits << 1);
  const stretch_rules::Mask lasts = bits & ~(bits >> 1);
  const stretch_rules::Mask chosenFirsts = Deposit(Extract(seeds, lasts), firsts);
  return (seeds << 1) - chosenFirsts;
}

#include "block_loop.h"

}  // namespace avx2_bmi2
VELMORA_TARGET_REGION_END

namespace avx2 {

inline bool RunsHere() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

}  // namespace avx2

namespace avx2_bmi2 {

// AMD's processors before Zen 3 (family 19h) run PDEP and PEXT in microcode, in a time
// that grows with the bits set: there the kernel without them is much quicker.
inline bool RunsHere() {
  if (!avx2::RunsHere() || !__builtin_cpu_supports("bmi2")) return false;
  if (__builtin_cpu_is("intel")) return true;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__builtin_cpu_is("amd") || __get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned family = ((eax >> 8) & 0xF) + ((eax >> 20) & 0xFF);
  return family >= 0x19;
}

}  // namespace avx2_bmi2
