// Exits with 0 when this processor runs the scan kernel the build is pinned to, and with
// 77 when it does not, so that the tests of the program built with it are skipped.
#include <cstdio>

#include "velmora/engine.h"

int main() {
  const Kernel& kernel = ChosenKernel();
  if (kernel.runsHere()) return 0;
  std::printf("this processor does not run the scan kernel %s\n", kernel.name);
  return 77;
}
