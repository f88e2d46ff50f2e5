#pragma once

// Standard input and output for the loop's tests: the input handed out a few bytes a
// read, the way a terminal or a pipe gives it, and the output kept.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "streams.h"

struct FakeStreams {
  std::string input;
  std::size_t bytesPerRead;      // 0: all that is left at once, as a file
  std::function<void()> onWait;  // told of each read that waits, before it
  std::size_t read = 0;          // how much of the input has been handed out
  std::size_t ready = 0;         // how much of it is there to read without waiting
  bool inputFails = false;
  bool outputFails = false;
  std::string output;

  explicit FakeStreams(std::string text, std::size_t perRead = 0,
                       std::function<void()> waited = nullptr)
      : input(std::move(text)), bytesPerRead(perRead), onWait(std::move(waited)) {}

  Streams Calls() { return {this, ReadReady, ReadWaiting, WriteAll}; }

 private:
  // A file has everything ready; otherwise each wait brings the next few bytes.
  static std::ptrdiff_t Hand(FakeStreams& streams, char* into, std::size_t room) {
    const std::size_t size = std::min(room, streams.ready - streams.read);
    streams.input.copy(into, size, streams.read);
    streams.read += size;
    return static_cast<std::ptrdiff_t>(size);
  }
  static std::ptrdiff_t ReadReady(void* context, char* into, std::size_t room) {
    auto& streams = *static_cast<FakeStreams*>(context);
    if (streams.inputFails) return kReadFailed;
    if (streams.bytesPerRead == 0) streams.ready = streams.input.size();
    return streams.read < streams.ready ? Hand(streams, into, room) : kNothingYet;
  }
  static std::ptrdiff_t ReadWaiting(void* context, char* into, std::size_t room) {
    auto& streams = *static_cast<FakeStreams*>(context);
    if (streams.onWait) streams.onWait();
    if (streams.inputFails) return kReadFailed;
    streams.ready = streams.bytesPerRead == 0
                        ? streams.input.size()
                        : std::min(streams.input.size(), streams.ready + streams.bytesPerRead);
    return Hand(streams, into, room);
  }
  static bool WriteAll(void* context, const char* bytes, std::size_t size) {
    auto& streams = *static_cast<FakeStreams*>(context);
    if (streams.outputFails) return false;
    streams.output.append(bytes, size);
    return true;
  }
};
