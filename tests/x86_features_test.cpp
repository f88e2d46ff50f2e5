// The processor's features as the kernels' checks see them, against the compiler's own
// check of the processor, which asks it many more questions at every start.
#include "x86_features.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorFeatures, AsTheCompilersOwnCheckSeesThem) {
  __builtin_cpu_init();
  const x86::Features& has = x86::ProcessorFeatures();
  const struct {
    const char* name;
    bool asked;
    bool compilers;
  } features[] = {
      {"intel", has.intel, __builtin_cpu_is("intel") != 0},
      {"amd", has.amd, __builtin_cpu_is("amd") != 0},
      {"sse2", has.sse2, __builtin_cpu_supports("sse2") != 0},
      {"popcnt", has.popcnt, __builtin_cpu_supports("popcnt") != 0},
      {"avx2", has.avx2, __builtin_cpu_supports("avx2") != 0},
      {"bmi", has.bmi, __builtin_cpu_supports("bmi") != 0},
      {"bmi2", has.bmi2, __builtin_cpu_supports("bmi2") != 0},
      {"avx512f", has.avx512f, __builtin_cpu_supports("avx512f") != 0},
      {"avx512bw", has.avx512bw, __builtin_cpu_supports("avx512bw") != 0},
      {"avx512cd", has.avx512cd, __builtin_cpu_supports("avx512cd") != 0},
      {"avx512vl", has.avx512vl, __builtin_cpu_supports("avx512vl") != 0},
      {"avx512vbmi", has.avx512vbmi, __builtin_cpu_supports("avx512vbmi") != 0},
      {"avx512vbmi2", has.avx512vbmi2, __builtin_cpu_supports("avx512vbmi2") != 0},
      {"avx512bitalg", has.avx512bitalg, __builtin_cpu_supports("avx512bitalg") != 0},
      {"avx512vpopcntdq", has.avx512vpopcntdq, __builtin_cpu_supports("avx512vpopcntdq") != 0},
  };
  for (const auto& feature : features) EXPECT_EQ(feature.asked, feature.compilers) << feature.name;
}

}  // namespace
