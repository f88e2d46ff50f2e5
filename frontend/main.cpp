#include "console.h"
#include "prompt_loop.h"
#include "streams.h"

int main() {
  // Set once and never undone: the console stays bright green after the program ends.
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  return RunPromptLoop(OpenStandardStreams());
}
