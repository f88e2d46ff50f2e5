/* The least a stream filter can do with the program's input and output: reads standard
 * input in 64 KiB blocks and writes as many bytes as the program's answers, in blocks of
 * the same size, spread over the input as the answers are. Nothing is looked at.
 *
 * Written in C, so that it loads no language runtime beyond the C library every program
 * has: what the program takes beyond it, start-up included, is the program's own.
 *
 * Usage: io_floor INPUT_BYTES ANSWER_BYTES */
#include <stdlib.h>
#include <string.h>

enum { kBlock = 64 * 1024 };

static char input[kBlock];
static char output[kBlock];

#ifdef _WIN32
#include <windows.h>

static long long ReadInput(char* bytes, long long size) {
  DWORD got = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, (DWORD)size, &got, NULL)) return 0;
  return got;
}

static int WriteOutput(const char* bytes, long long size) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, (DWORD)size, &written, NULL) &&
         written == size;
}
#else
#include <unistd.h>

static long long ReadInput(char* bytes, long long size) {
  return read(STDIN_FILENO, bytes, (size_t)size);
}

static int WriteOutput(const char* bytes, long long size) {
  return write(STDOUT_FILENO, bytes, (size_t)size) == size;
}
#endif

/* The output block is filled when first written, as much of it as is written: only the
 * pages used are touched. */
static int WriteAnswers(long long size) {
  static long long filled = 0;
  if (size > filled) {
    memset(output + filled, '7', (size_t)(size - filled));
    filled = size;
  }
  return WriteOutput(output, size);
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const long long inputBytes = atoll(argv[1]);
  const long long answerBytes = atoll(argv[2]);
  long long taken = 0;
  long long written = 0;
  for (long long got; (got = ReadInput(input, kBlock)) > 0;) {
    taken += got;
    const long long owed = inputBytes > 0 ? answerBytes * taken / inputBytes : answerBytes;
    for (; owed - written >= kBlock; written += kBlock) {
      if (!WriteAnswers(kBlock)) return 1;
    }
  }
  for (long long size; (size = answerBytes - written < kBlock ? answerBytes - written : kBlock) > 0;
       written += size) {
    if (!WriteAnswers(size)) return 1;
  }
  return 0;
}
