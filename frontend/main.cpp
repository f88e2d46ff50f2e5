#include <iostream>

#include "console.h"
#include "prompt_loop.h"

int main() {
  // Set once and never undone: the console stays bright green after the program ends.
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  // The loop does its own buffering; unsynchronised streams read and write whole blocks.
  std::ios_base::sync_with_stdio(false);
  return RunPromptLoop(std::cin, std::cout);
}
