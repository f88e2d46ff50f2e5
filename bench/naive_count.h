#ifndef VELMORA_BENCH_NAIVE_COUNT_H
#define VELMORA_BENCH_NAIVE_COUNT_H

#include <stddef.h>
#include <stdint.h>

#include "velmora/velmora.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the count of each token of `text` to `counts` (room for every one), as
 * velmora_count_text does, through velmora_count; returns how many there are. */
size_t NaiveCountText(const char* text, size_t length, int32_t* counts);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_BENCH_NAIVE_COUNT_H */
