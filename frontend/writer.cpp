/*
 * Gathers output and passes it on in blocks.
 */
#include "writer.h"

void Flush(Writer& writer) {
  if (writer.used != 0 && !writer.failed) {
    writer.failed = !writer.streams->writeAll(writer.streams->context, writer.block, writer.used);
  }
  // Emptied after a failure too, so later writes still find room.
  writer.used = 0;
}

void Write(Writer& writer, std::string_view text) {
  std::memcpy(Room(writer, text.size()), text.data(), text.size());
  writer.used += text.size();
}
