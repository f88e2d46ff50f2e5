// Standard input and output on Windows. A console stays with the C++ runtime, which
// lets the console edit lines and colour text; files and pipes are read and written in
// blocks.
#include <iostream>

#include "block_streams.h"
#include "standard_streams.h"

StandardStreams OpenStandardStreams() {
  // The loop does its own buffering; unsynchronised runtime streams pass it on whole.
  std::ios_base::sync_with_stdio(false);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(input) && IsConsole(output)) return {std::cin, std::cout};

  static BlockReader inputBlocks(input);
  static BlockWriter outputBlocks(output);
  static std::istream blockInput(&inputBlocks);
  static std::ostream blockOutput(&outputBlocks);
  return {IsConsole(input) ? std::cin : blockInput, IsConsole(output) ? std::cout : blockOutput};
}
