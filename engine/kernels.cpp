// The kernels this build has, and the choice of one, made once.
#include <string_view>

#include "velmora/engine.h"

namespace {

constexpr TextCounter::KernelInfo kKernels[] = {
#define VELMORA_KERNEL_INFO(index, kernel, name) {name, kernel::RunsHere},
    VELMORA_FOR_EACH_KERNEL(VELMORA_KERNEL_INFO)
#undef VELMORA_KERNEL_INFO
};

// A build for testing may take one kernel whatever the processor has.
constexpr std::string_view kPinnedKernel = VELMORA_PINNED_SCAN_KERNEL;

std::size_t Choose() {
  for (std::size_t kernel = 0; kernel < std::size(kKernels); ++kernel) {
    if (kPinnedKernel.empty() ? kKernels[kernel].runsHere()
                              : kKernels[kernel].name == kPinnedKernel) {
      return kernel;
    }
  }
  return std::size(kKernels) - 1;
}

}  // namespace

std::span<const TextCounter::KernelInfo> TextCounter::Kernels() { return kKernels; }

std::size_t TextCounter::ChosenKernel() {
  static const std::size_t chosen = Choose();
  return chosen;
}
