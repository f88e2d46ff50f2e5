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
  static const ::Kernel& Kernel() { return Kernels()[GetParam()]; }
  static const ::Kernel& kernel() { return Kernel(); }
};

// Every kernel of the build, by its place in the list.
inline auto AllKernels() { return testing::Range<std::size_t>(0, Kernels().size()); }

// Test names and messages give the kernel's name.
inline std::string KernelName(const testing::TestParamInfo<std::size_t>& info) {
  std::string name = Kernels()[info.param].name;
  for (char& byte : name) byte = byte == '-' ? '_' : byte;
  return name;
}
