// The kernel for 64-bit x86 processors with AVX2 and quick BMI2: the avx2 kernel's
// classification, and a whole number's trailing zeros found with BMI2's bit deposit and
// extract.
#pragma once

#include <immintrin.h>

#include "avx2.h"
#include "target_region.h"
#include "x86_features.h"

VELMORA_TARGET_REGION("avx2,bmi,bmi2,popcnt")
namespace avx2_bmi2 {

using namespace avx2_stretch;
// Chosen over the block loop's own of the same name.
using avx2_stretch::Whitespace;
using avx2_stretch::WriteEightCounts;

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
  const stretch_rules::Mask chosenFirsts = _pdep_u64(_pext_u64(seeds, lasts), firsts);
  return (seeds << 1) - chosenFirsts;
}

// Its own listing of a stretch's counts, below: it lists as many as the block loop's.
inline std::uint64_t ListCounts(stretch_rules::Mask significant, stretch_rules::Mask ends,
                                std::int32_t* counts);

// Its own marking of a batch, in the avx2 kernel's four lanes.
FourLanes MarkingLanes();

#include "block_loop.h"

// The counts of a stretch's tokens in order: PEXT gathers its ends and its significant
// bytes, in order, into the low bits of one word, each end a one and each significant
// byte a zero (an end is whitespace and never significant), so that each token's count
// is the run of zeros before its end's one. Past the last end, the word is zero and the
// count 64: written, and written over. Four instructions a slot where the rules' own
// listing takes six.
inline std::uint64_t ListCounts(stretch_rules::Mask significant, stretch_rules::Mask ends,
                                std::int32_t* counts) {
  std::uint64_t left = _pext_u64(ends, significant | ends);
  const auto list = [&](unsigned slot) {
    const auto count = static_cast<unsigned>(_tzcnt_u64(left));
    counts[slot] = static_cast<std::int32_t>(count);
    left = left >> (count & 63) >> 1;
  };
  for (unsigned slot = 0; slot < kListedTokens; ++slot) list(slot);
  unsigned slot = kListedTokens;
  while (left != 0) [[unlikely]] list(slot++);
  return BitsSet(significant & stretch_rules::AfterLast(ends));
}

}  // namespace avx2_bmi2
VELMORA_TARGET_REGION_END

namespace avx2_bmi2 {

// AMD's processors before Zen 3 (family 19h) run PDEP and PEXT in microcode, in a time
// that grows with the bits set: there the kernel without them is much quicker.
inline bool RunsHere() {
  const x86::Features& has = x86::ProcessorFeatures();
  if (!avx2::RunsHere() || !has.bmi2) return false;
  return has.intel || (has.amd && has.family >= 0x19);
}

}  // namespace avx2_bmi2
