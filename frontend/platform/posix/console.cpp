#include "console.h"

#include <unistd.h>

#include <string_view>

#include "write_all.h"

HANDLE GetStdHandle(DWORD which) { return which == STD_OUTPUT_HANDLE ? STDOUT_FILENO : -1; }

BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes) {
  if (attributes != (FOREGROUND_GREEN | FOREGROUND_INTENSITY)) return 0;
  if (console < 0 || isatty(console) == 0) return 0;
  // The attribute replaces every earlier one, so the sequence starts with a reset.
  constexpr std::string_view kBrightGreenOnBlack = "\x1b[0;92;40m";
  return WriteAll(console, kBrightGreenOnBlack.data(), kBrightGreenOnBlack.size()) ? 1 : 0;
}
