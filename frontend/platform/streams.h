#pragma once

// Standard input and output as the program uses them: three calls, each system's own
// (posix/, windows/), and the tests' fakes in their place.

#include <cstddef>

/// What a read gives besides bytes.
inline constexpr std::ptrdiff_t kNothingYet = -1;  // nothing is there now to read at once
inline constexpr std::ptrdiff_t kReadFailed = -2;  // the input cannot be read

struct Streams {
  void* context;
  /// Reads at most `room` bytes that are there already, without waiting: how many it
  /// read, 0 at the end of input, kNothingYet or kReadFailed.
  std::ptrdiff_t (*readReady)(void* context, char* into, std::size_t room);
  /// Reads at most `room` bytes, waiting for them: how many it read, 0 at the end of
  /// input, or kReadFailed.
  std::ptrdiff_t (*readWaiting)(void* context, char* into, std::size_t room);
  /// Writes all `size` bytes; false when the output cannot take them.
  bool (*writeAll)(void* context, const char* bytes, std::size_t size);
};

/// Standard input and output, each in the form that serves best what it is connected
/// to: a terminal, a console, a file or a pipe.
Streams OpenStandardStreams();
