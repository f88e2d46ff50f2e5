#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scan_kernel.h"

// A test run with every scan kernel this build has, not only the one the processor
// would be given; a kernel the processor lacks is skipped and says so.
class EveryKernel : public testing::TestWithParam<const ScanKernel*> {
 protected:
  void SetUp() override {
    if (!kernel().supported()) GTEST_SKIP() << "not on this processor: " << kernel().name;
  }
  const ScanKernel& kernel() const { return *GetParam(); }
};

// Test names and messages give the kernel's name.
inline void PrintTo(const ScanKernel* kernel, std::ostream* out) { *out << kernel->name; }

inline std::string KernelName(const testing::TestParamInfo<const ScanKernel*>& info) {
  std::string name = info.param->name;
  for (char& byte : name) byte = byte == '-' ? '_' : byte;
  return name;
}
