#include <immintrin.h>

#include "prelude.h"
#include "x86_features.h"

VELMORA_TARGET_REGION("sse2")
#include "block_loop.h"
#include "kernels/sse2.h"

VELMORA_KERNEL_ENTRIES(sse2, Sse2)
VELMORA_TARGET_REGION_END

namespace sse2 {

bool RunsHere() { return x86::ProcessorFeatures().sse2; }

}  // namespace sse2
