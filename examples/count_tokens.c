/* Counts the significant figures of each number on standard input, one count a line. */
#include <stdio.h>
#include <velmora/velmora.h>

static void PrintCounts(void* context, const int32_t* counts, const velmora_place* places,
                        size_t tokens) {
  (void)context, (void)places;
  for (size_t i = 0; i < tokens; ++i) printf("%d\n", (int)counts[i]);
}

int main(void) {
  static char piece[1 << 16];
  velmora_stream* stream = velmora_stream_create(PrintCounts, NULL, 0);
  if (stream == NULL) return 1;
  size_t length;
  while ((length = fread(piece, 1, sizeof piece, stdin)) > 0 &&
         velmora_stream_feed(stream, piece, length) == length) {
  }
  velmora_stream_finish(stream);
  velmora_stream_free(stream);
  return ferror(stdin) ? 1 : 0;
}
