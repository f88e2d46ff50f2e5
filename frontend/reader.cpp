/*
 * Moves a block along the input and carries its last bytes over, so that a token cut between two
 * reads can still be looked up by its place.
 */
#include "reader.h"

#include <algorithm>
#include <cstring>

#include "writer.h"

std::size_t ReadBlock(Reader& reader, Writer& writer) {
  // The end of the block read last is kept, for a stop word cut between two blocks.
  const std::size_t kept = std::min(reader.size, kBytesKept);
  // A block of 1 byte pushes out one old byte and keeps three; the ranges overlap, hence memmove.
  std::memmove(reader.before, reader.before + kept, kBytesKept - kept);
  std::memcpy(reader.before + kBytesKept - kept, reader.block + reader.size - kept, kept);
  reader.place += reader.size;
  reader.size = 0;

  const Streams& streams = *reader.streams;
  std::ptrdiff_t got = streams.readReady(streams.context, reader.block, kInputBlockBytes);
  if (got == kNothingYet) {
    Flush(writer);
    // `reader.failed` stays false here, so the caller blames the output.
    if (writer.failed) return 0;
    got = streams.readWaiting(streams.context, reader.block, kInputBlockBytes);
  }
  if (got == kReadFailed) {
    reader.failed = true;
    return 0;
  }
  reader.size = static_cast<std::size_t>(got);
  return reader.size;
}

void CopyInput(const Reader& reader, std::uint64_t place, std::size_t count, char* into) {
  for (std::size_t i = 0; i < count; ++i, ++place) {
    // With the block at place 100, place 98 is before[4 - 2].
    into[i] = place >= reader.place ? reader.block[place - reader.place]
                                    : reader.before[kBytesKept - (reader.place - place)];
  }
}
