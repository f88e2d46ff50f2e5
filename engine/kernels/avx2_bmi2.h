#pragma once

// The avx2 kernel, with BMI2's bit deposit and extract (PDEP, PEXT) for a whole number's
// trailing zeros and a chunk's listing.

#include <immintrin.h>

#include "avx2.h"

namespace {

struct Avx2Bmi2 : Avx2 {
  static constexpr bool kOwnRunsBack = true;
  static constexpr Listing kListing = Listing::kOwn;

  // The runs of `bits` that end at `seeds`, in a few steps whatever their length: PEXT
  // gathers from the runs' last bits whether each ends at a seed, PDEP puts that on their
  // first bits, and the bit past a run less its first bit is the run (modulo 2^64 too).
  static Mask RunsBackFrom(Mask bits, Mask seeds) {
    const Mask firsts = bits & ~(bits << 1);
    const Mask lasts = bits & ~(bits >> 1);
    return (seeds << 1) - _pdep_u64(_pext_u64(seeds, lasts), firsts);
  }

  // PEXT gathers the ends (ones) and significant bytes (zeros) in order into the low bits
  // of a word: each count is the run of zeros before its end's one. Four instructions a
  // slot where ListEach takes six.
  static std::uint64_t ListCounts(Mask significant, Mask ends, std::int32_t* counts) {
    std::uint64_t left = _pext_u64(ends, significant | ends);
    const auto list = [&](unsigned slot) {
      const auto count = static_cast<unsigned>(_tzcnt_u64(left));
      counts[slot] = static_cast<std::int32_t>(count);
      left = left >> (count & 63) >> 1;
    };
    for (unsigned slot = 0; slot < kListedTokens; ++slot) list(slot);
    unsigned slot = kListedTokens;
    while (left != 0) [[unlikely]] list(slot++);
    return Popcount(significant & AfterLast(ends));
  }
};

}  // namespace
