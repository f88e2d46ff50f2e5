#include <immintrin.h>

#include "prelude.h"
#include "x86_features.h"

VELMORA_TARGET_REGION("avx2,bmi,bmi2,popcnt")
#include "block_loop.h"
#include "kernels/avx2_bmi2.h"

VELMORA_KERNEL_ENTRIES(avx2_bmi2, Avx2Bmi2)
VELMORA_TARGET_REGION_END

namespace avx2_bmi2 {

// AMD's processors before Zen 3 (family 19h) run PDEP and PEXT in microcode, in a time
// that grows with the bits set: there the avx2 kernel is much quicker.
bool RunsHere() {
  const x86::Features& has = x86::ProcessorFeatures();
  if (!(has.avx2 && has.bmi && has.popcnt && has.bmi2)) return false;
  return has.intel || (has.amd && has.family >= 0x19);
}

}  // namespace avx2_bmi2
