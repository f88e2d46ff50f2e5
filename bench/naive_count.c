/* What a program would write without the library's text and stream forms: the text split
 * here, a byte at a time, and each token counted by velmora_count. */
#include "naive_count.h"

size_t NaiveCountText(const char* text, size_t length, int32_t* counts) {
  size_t tokens = 0;
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    const char byte = text[i];
    if (byte == ' ' || byte == '\n' || byte == '\t' || byte == '\r' || byte == '\v' ||
        byte == '\f' || byte == '\0') {
      if (i > start) counts[tokens++] = velmora_count(text + start, i - start);
      if (byte == '\0') return tokens;
      start = i + 1;
    }
  }
  if (length > start) counts[tokens++] = velmora_count(text + start, length - start);
  return tokens;
}
