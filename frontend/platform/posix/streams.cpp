#include <iostream>

#include "standard_streams.h"

StandardStreams OpenStandardStreams() {
  // The loop does its own buffering; unsynchronised streams read and write whole blocks.
  std::ios_base::sync_with_stdio(false);
  return {std::cin, std::cout};
}
