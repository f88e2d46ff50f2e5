/*
 * Lists the kernels built for the target processor in order of preference and settles on one the
 * first time it is asked.
 */
#include <string_view>

#include "scan_kernel.h"

extern const ScanKernel kAvx2Kernel, kSse2PopcntKernel, kSse2Kernel, kNeonKernel, kPortableKernel;

namespace {

constexpr const ScanKernel* kKernels[] = {
#if VELMORA_SCAN_X86
    &kAvx2Kernel,
    &kSse2PopcntKernel,
    &kSse2Kernel,
#elif VELMORA_SCAN_ARM64
    &kNeonKernel,
#endif
    &kPortableKernel,
};

// A build for testing may take one kernel whatever the processor has.
constexpr std::string_view kPinnedKernel = VELMORA_PINNED_SCAN_KERNEL;

const ScanKernel& Choose() {
  for (const ScanKernel* kernel : kKernels) {
    if (kPinnedKernel.empty() ? kernel->supported() : kernel->name == kPinnedKernel) return *kernel;
  }
  // Reached only when a pinned name matches no kernel in the list, since the portable one supports
  // every processor.
  return kPortableKernel;
}

}  // namespace

std::span<const ScanKernel* const> ScanKernels() { return kKernels; }

const ScanKernel& ChosenScanKernel() {
  static const ScanKernel& chosen = Choose();
  return chosen;
}
