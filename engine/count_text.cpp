// Counts as text, plainly: the table of short counts' texts that the kernels copy from,
// and one count at a time.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "velmora/engine.h"

CountText MakeCountText(std::string_view after) {
  CountText text{};
  text.size = static_cast<std::uint8_t>(std::min(after.size(), std::size_t{5}));
  std::memcpy(text.after, after.data(), text.size);
  for (unsigned count = 0; count < 100; ++count) {
    char shortText[8] = {};
    std::uint8_t size = 0;
    if (count >= 10) shortText[size++] = static_cast<char>('0' + count / 10);
    shortText[size++] = static_cast<char>('0' + count % 10);
    std::memcpy(shortText + size, text.after, text.size);
    shortText[7] = static_cast<char>(size + text.size);
    std::memcpy(&text.shortTexts[count], shortText, sizeof shortText);
  }
  return text;
}

char* WriteCount(std::int32_t count, const CountText& text, char* into) {
  into = std::to_chars(into, into + 10, count).ptr;
  std::memcpy(into, text.after, sizeof text.after);
  return into + text.size;
}
