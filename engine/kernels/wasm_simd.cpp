// The kernel for WebAssembly with its 128-bit vectors: a chunk as four vectors of 16
// bytes. A module that holds these instructions does not load where they are missing.
#include <wasm_simd128.h>

#include "prelude.h"

VELMORA_TARGET_REGION("simd128")
#include "block_loop.h"
#include "kernels/byte_vectors.h"

namespace {

struct WasmSimd : VectorKernel<16, 4> {
  static Mask Movemask(const Flags& flags) {
    Mask bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= Mask{wasm_i8x16_bitmask(__builtin_bit_cast(v128_t, flags.vectors[i]))} << (16 * i);
    }
    return bits;
  }

  static unsigned Popcount(Mask bits) { return static_cast<unsigned>(std::popcount(bits)); }
};

}  // namespace

VELMORA_KERNEL_ENTRIES(wasm_simd, WasmSimd)
VELMORA_TARGET_REGION_END

namespace wasm_simd {

bool RunsHere() { return true; }

}  // namespace wasm_simd
