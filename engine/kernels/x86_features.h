// What the x86 processor can do, as the kernels' checks ask it: asked once, with three
// CPUID questions and a look at the registers the system saves. Under a hypervisor each
// question takes microseconds; the compiler's own check asks a dozen at every start.
#pragma once

#include <cpuid.h>

#include <cstdint>

namespace x86 {

struct Features {
  bool intel, amd;
  unsigned family;  // as the processor's makers count it: base and extended family added
  bool sse2, popcnt, avx2, bmi, bmi2;
  bool avx512f, avx512bw, avx512cd, avx512vl, avx512vbmi, avx512vbmi2, avx512bitalg,
      avx512vpopcntdq;
};

inline Features AskProcessor() {
  Features features{};
  unsigned vendor = 0;
  const auto highest = static_cast<unsigned>(__get_cpuid_max(0, &vendor));
  if (highest < 1) return features;
  features.intel = vendor == signature_INTEL_ebx;
  features.amd = vendor == signature_AMD_ebx;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  features.family = ((eax >> 8) & 0xF) + ((eax >> 20) & 0xFF);
  features.sse2 = (edx & bit_SSE2) != 0;
  features.popcnt = (ecx & bit_POPCNT) != 0;
  // AVX's registers, and AVX-512's, are of use only where the system saves them.
  std::uint64_t saved = 0;
  if ((ecx & bit_OSXSAVE) != 0) {
    unsigned low = 0, high = 0;
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    saved = std::uint64_t{high} << 32 | low;
  }
  const bool avx = (ecx & bit_AVX) != 0 && (saved & 0x6) == 0x6;
  const bool avx512 = avx && (saved & 0xE0) == 0xE0;
  if (highest < 7) return features;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  features.avx2 = avx && (ebx & bit_AVX2) != 0;
  features.bmi = (ebx & bit_BMI) != 0;
  features.bmi2 = (ebx & bit_BMI2) != 0;
  features.avx512f = avx512 && (ebx & bit_AVX512F) != 0;
  features.avx512bw = avx512 && (ebx & bit_AVX512BW) != 0;
  features.avx512cd = avx512 && (ebx & bit_AVX512CD) != 0;
  features.avx512vl = avx512 && (ebx & bit_AVX512VL) != 0;
  features.avx512vbmi = avx512 && (ecx & bit_AVX512VBMI) != 0;
  features.avx512vbmi2 = avx512 && (ecx & bit_AVX512VBMI2) != 0;
  features.avx512bitalg = avx512 && (ecx & bit_AVX512BITALG) != 0;
  features.avx512vpopcntdq = avx512 && (ecx & bit_AVX512VPOPCNTDQ) != 0;
  return features;
}

/// The processor's features, asked once.
inline const Features& ProcessorFeatures() {
  static const Features features = AskProcessor();
  return features;
}

}  // namespace x86
