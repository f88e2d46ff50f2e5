#include <immintrin.h>

#include "prelude.h"
#include "x86_features.h"

VELMORA_TARGET_REGION("sse2,popcnt")
#include "block_loop.h"
#include "kernels/sse2.h"

VELMORA_KERNEL_ENTRIES(sse2_popcnt, Sse2Popcnt)
VELMORA_TARGET_REGION_END

namespace sse2_popcnt {

bool RunsHere() { return x86::ProcessorFeatures().sse2 && x86::ProcessorFeatures().popcnt; }

}  // namespace sse2_popcnt
