#include "console.h"
#include "prompt_loop.h"
#include "standard_streams.h"

int main() {
  // Set once and never undone: the console stays bright green after the program ends.
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  const StandardStreams streams = OpenStandardStreams();
  return RunPromptLoop(streams.input, streams.output);
}
