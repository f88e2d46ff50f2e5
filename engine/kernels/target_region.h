#pragma once

// Builds every function between the two marks for the named processor features, e.g.
// "avx2,bmi,popcnt": a scan kernel is built whole for what its check of the processor
// asks for, helpers included, and nothing outside it is.

#define VELMORA_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define VELMORA_TARGET_REGION(features) \
  VELMORA_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define VELMORA_TARGET_REGION_END _Pragma("clang attribute pop")
#else
#define VELMORA_TARGET_REGION(features) \
  _Pragma("GCC push_options") VELMORA_PRAGMA(GCC target(features))
#define VELMORA_TARGET_REGION_END _Pragma("GCC pop_options")
#endif
