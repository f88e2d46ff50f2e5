#include <immintrin.h>

#include "prelude.h"
#include "x86_features.h"

VELMORA_TARGET_REGION("avx2,bmi,popcnt")
#include "block_loop.h"
#include "kernels/avx2.h"

VELMORA_KERNEL_ENTRIES(avx2, Avx2)
VELMORA_TARGET_REGION_END

namespace avx2 {

bool RunsHere() {
  const x86::Features& has = x86::ProcessorFeatures();
  return has.avx2 && has.bmi && has.popcnt;
}

}  // namespace avx2
