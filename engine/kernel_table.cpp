// The kernels this build has, the choice of one, made once, and the engine's functions on
// texts, each a call into the counter's kernel.
#include <string_view>

#include "kernel_entries.h"
#include "kernel_list.h"
#include "velmora/engine.h"

namespace {

constexpr Kernel kKernels[] = {
#define VELMORA_KERNEL_ROW(kernel, name) {name, kernel::RunsHere, &kernel::kEntries},
    VELMORA_FOR_EACH_KERNEL(VELMORA_KERNEL_ROW)
#undef VELMORA_KERNEL_ROW
};

// A build for testing may take one kernel whatever the processor has.
constexpr std::string_view kPinnedKernel = VELMORA_PINNED_SCAN_KERNEL;

const Kernel& Choose() {
  for (const Kernel& kernel : kKernels) {
    if (kPinnedKernel.empty() ? kernel.runsHere() : kernel.name == kPinnedKernel) return kernel;
  }
  return kKernels[std::size(kKernels) - 1];
}

}  // namespace

std::span<const Kernel> Kernels() { return kKernels; }

const Kernel& ChosenKernel() {
  static const Kernel& chosen = Choose();
  return chosen;
}

unsigned KernelFeatures(const Kernel& kernel) { return kernel.entries->features; }

unsigned KernelMarkingLanes(const Kernel& kernel) { return kernel.entries->markingLanes; }

TextCounter StartText(const Kernel& kernel) { return {&kernel, {}}; }

std::size_t CountPiece(TextCounter& counter, const char* bytes, std::size_t size,
                       const TokenSink& sink) {
  return counter.kernel->entries->countPiece(counter, bytes, size, sink);
}

void FinishText(TextCounter& counter, const TokenSink& sink) {
  counter.kernel->entries->finishText(counter, sink);
}

void CountEachToken(const char* const* tokens, const std::size_t* lengths, std::size_t count,
                    std::int32_t* counts, const Kernel& kernel) {
  kernel.entries->countEachToken(tokens, lengths, count, counts);
}

PieceAsText CountPieceAsText(TextCounter& counter, const char* bytes, std::size_t size,
                             const CountText& text, char* into, char look) {
  return counter.kernel->entries->countPieceAsText(counter, bytes, size, text, into, look);
}

char* WriteCounts(const Kernel& kernel, std::span<const std::int32_t> counts, const CountText& text,
                  char* into) {
  return kernel.entries->writeCounts(counts.data(), counts.size(), text, into);
}

std::size_t FindByte(const char* bytes, std::size_t size, char byte) {
  static const auto find = ChosenKernel().entries->findByte;
  return find(bytes, size, byte);
}
