#include "console.h"

#include <unistd.h>

#include <cstdio>

#include "write_all.h"

namespace {

// Console colours are blue, green, red bits; terminal colours are red, green, blue.
unsigned TerminalColour(unsigned colourBits) {
  return ((colourBits & 1u) << 2) | (colourBits & 2u) | ((colourBits & 4u) >> 2);
}

}  // namespace

HANDLE GetStdHandle(DWORD which) { return which == STD_OUTPUT_HANDLE ? STDOUT_FILENO : -1; }

BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes) {
  if (console < 0 || isatty(console) == 0) return 0;
  const unsigned foreground = attributes & 0x0Fu;
  const unsigned background = (attributes >> 4) & 0x0Fu;
  // The attribute replaces every earlier one, so the sequence starts with a reset.
  char sequence[24];
  const int length = std::snprintf(
      sequence, sizeof sequence, "\x1b[0;%u;%um",
      ((foreground & FOREGROUND_INTENSITY) != 0 ? 90u : 30u) + TerminalColour(foreground),
      ((background & FOREGROUND_INTENSITY) != 0 ? 100u : 40u) + TerminalColour(background));
  return WriteAll(console, sequence, static_cast<size_t>(length)) ? 1 : 0;
}
