// The straightforward program, for comparison: one formatted read and one flushed
// answer per token.
#include <iostream>
#include <string>

#include "velmora/engine.h"

int main() {
  std::cout << "Epic Velmora Solver\n> ";
  std::string token;
  while (std::cin >> token && token != "exit") {
    std::cout << CountSignificantFigures(token) << "\n> ";
  }
  return 0;
}
