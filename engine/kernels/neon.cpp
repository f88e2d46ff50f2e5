// The kernel for 64-bit ARM processors: a chunk as four vectors of 16 bytes. NEON is part
// of every such processor and of the compiler's baseline: no target region, no check.
#include <arm_neon.h>

#include "block_loop.h"
#include "kernels/byte_vectors.h"
#include "prelude.h"

namespace {

struct Neon : VectorKernel<16, 4> {
  // No instruction gathers a bit of each byte: each flag keeps the bit of its place among
  // eight bytes, and three rounds of pairwise sums put byte i's in bit i.
  static Mask Movemask(const Flags& flags) {
    static constexpr std::uint8_t kPlaces[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t places = vld1q_u8(kPlaces);
    uint8x16_t each[4];
    for (int i = 0; i < 4; ++i) {
      each[i] = vandq_u8(__builtin_bit_cast(uint8x16_t, flags.vectors[i]), places);
    }
    const uint8x16_t quarters = vpaddq_u8(vpaddq_u8(each[0], each[1]), vpaddq_u8(each[2], each[3]));
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
  }

  static unsigned Popcount(Mask bits) { return static_cast<unsigned>(std::popcount(bits)); }
};

}  // namespace

VELMORA_KERNEL_ENTRIES(neon, Neon)

namespace neon {

bool RunsHere() { return true; }

}  // namespace neon
