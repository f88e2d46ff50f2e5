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

CountText AnswerEnd() {
  char answerEnd[kAnswerEndBytes];
  std::memcpy(answerEnd, kLineEnd.data(), kLineEnd.size());
  std::memcpy(answerEnd + kLineEnd.size(), kPrompt.data(), kPrompt.size());
  return MakeCountText(std::string_view(answerEnd, sizeof answerEnd));
}
