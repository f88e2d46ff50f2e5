#include "writer.h"

#include <ostream>

void Flush(Writer& writer) {
  writer.stream->write(writer.block, static_cast<std::streamsize>(writer.used));
  writer.stream->flush();
  writer.used = 0;
}

bool Failed(const Writer& writer) { return !*writer.stream; }

void Write(Writer& writer, std::string_view text) {
  std::memcpy(Room(writer, text.size()), text.data(), text.size());
  writer.used += text.size();
}
