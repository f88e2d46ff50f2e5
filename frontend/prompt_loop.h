#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>

/// Bytes of one token kept for counting; the rest of a longer token is read and skipped,
/// so no count can exceed the 32-bit range.
inline constexpr std::size_t kLongestKeptToken = std::numeric_limits<std::int32_t>::max();

/// Exit statuses of the prompt loop.
inline constexpr int kStatusDone = 0;          // "exit" read, or input ended
inline constexpr int kStatusNulByte = 1;       // input stopped at a NUL byte
inline constexpr int kStatusOutputFailed = 2;  // standard output could not be written
inline constexpr int kStatusInputFailed = 3;   // standard input could not be read

/// Writes the banner and a prompt, then answers every token read from `input` with its
/// significant-figure count and a new prompt, until "exit", the end of input or a NUL
/// byte. Output is flushed before every read that may wait for more input.
int RunPromptLoop(std::istream& input, std::ostream& output,
                  std::size_t longestKeptToken = kLongestKeptToken);
