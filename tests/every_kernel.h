#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "velmora/engine.h"

// A test run with every scan kernel this build has, not only the one the processor would
// be given; a kernel the processor lacks is skipped and says so.
class EveryKernel : public testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    if (!Kernel().runsHere()) GTEST_SKIP() << "not on this processor: " << Kernel().name;
  }
  std::size_t kernel() const { return GetParam(); }
  static const TextCounter::KernelInfo& Kernel() { return TextCounter::Kernels()[GetParam()]; }
};

// Every kernel of the build, by its place in the list.
inline auto AllKernels() { return testing::Range<std::size_t>(0, TextCounter::Kernels().size()); }

// Test names and messages give the kernel's name.
inline std::string KernelName(const testing::TestParamInfo<std::size_t>& info) {
  std::string name = TextCounter::Kernels()[info.param].name;
  for (char& byte : name) byte = byte == '-' ? '_' : byte;
  return name;
}
