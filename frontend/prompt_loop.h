#pragma once

#include <cstddef>

#include "streams.h"
#include "velmora/engine.h"

/// Exit statuses of the prompt loop.
inline constexpr int kStatusDone = 0;          // "exit" read, or input ended
inline constexpr int kStatusNulByte = 1;       // input stopped at a NUL byte
inline constexpr int kStatusOutputFailed = 2;  // standard output could not be written
inline constexpr int kStatusInputFailed = 3;   // standard input could not be read

/// Writes the banner and a prompt, then answers every token read from `streams` with
/// its significant-figure count and a new prompt, until "exit", the end of input or a
/// NUL byte. Tokens of any length are counted exactly, in constant memory. Output is
/// written out before every read that may wait for more input.
int RunPromptLoop(const Streams& streams);

/// The same, with the input scanned by the engine's kernel `kernel`.
int RunPromptLoop(const Streams& streams, const Kernel& kernel);
