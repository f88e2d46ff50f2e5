// Explains the rounding of arbitrary text (velmora_explain_round) and checks it against the
// rounding itself (velmora_round): the same length or the same error, and an account that
// fits the number and its rounding: where the first figure and the deciding digit lie, an
// outcome and a written form the text shows. The first byte of the input chooses the
// figures, the second the ties; the rest is the number.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "velmora/velmora.h"

namespace {

void Expect(bool condition) {
  if (!condition) std::abort();
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int64_t figures = data[0] < 250    ? 1 + data[0] % 40
                               : data[0] == 250 ? 0
                               : data[0] == 251 ? VELMORA_LARGEST_EXPONENT
                                                : 1000 + data[0];
  const unsigned flags = (data[1] & 1) != 0 ? VELMORA_TIES_TO_EVEN : 0;
  // In memory of its own, so that a read past it is seen.
  const std::size_t length = size - 2;
  const auto number = std::make_unique<char[]>(length + 1);
  std::copy(data + 2, data + size, number.get());
  const std::string_view text(number.get(), length);

  velmora_rounding how{-9, -9, -9, -9, -9, -9, -9};
  const velmora_rounding untouched = how;
  const std::int64_t explained = velmora_explain_round(number.get(), length, figures, flags, &how);
  const std::int64_t needed = velmora_round(number.get(), length, figures, flags, nullptr, 0);
  Expect(explained == needed);
  if (explained < 0) {
    Expect(std::memcmp(&how, &untouched, sizeof how) == 0);  // nothing said
    return 0;
  }
  std::string rounded;
  if (explained <= (1 << 16)) {
    rounded.resize(static_cast<std::size_t>(explained));
    Expect(velmora_round(number.get(), length, figures, flags, rounded.data(), rounded.size()) ==
           explained);
  }

  Expect(how.outcome >= VELMORA_ALL_KEPT && how.outcome <= VELMORA_NEW_DIGIT);
  Expect(how.form >= VELMORA_WRITTEN_FRACTION && how.form <= VELMORA_WRITTEN_ZERO);
  Expect(how.carried >= 0 && how.added >= 0);
  const auto at = [&](std::int64_t offset) { return text[static_cast<std::size_t>(offset)]; };
  if (how.form == VELMORA_WRITTEN_ZERO) {
    // A zero: nothing kept, nothing decided, written as it was typed.
    Expect(how.first == -1 && how.decider == -1 && how.outcome == VELMORA_ALL_KEPT);
    Expect(explained == static_cast<std::int64_t>(length));
    return 0;
  }
  Expect(how.first >= 0 && how.first < static_cast<std::int64_t>(length));
  Expect(IsDigit(at(how.first)) && at(how.first) != '0');
  if (how.outcome == VELMORA_ALL_KEPT) {
    Expect(how.decider == -1 && how.carried == 0);
  } else {
    // The deciding digit lies after the first figure, and nothing is added past the digits.
    Expect(how.decider > how.first && how.decider < static_cast<std::int64_t>(length));
    Expect(IsDigit(at(how.decider)) && how.added == 0);
    const bool up = how.outcome == VELMORA_UP || how.outcome == VELMORA_TIE_UP ||
                    how.outcome == VELMORA_NEW_DIGIT;
    Expect(at(how.decider) >= '5' || !up);
    Expect(at(how.decider) <= '5' || up);
    if (!up) Expect(how.carried == 0);
  }
  if (!rounded.empty()) {
    const bool exponent = rounded.find_first_of("eE") != std::string::npos;
    Expect(exponent ==
           (how.form == VELMORA_WRITTEN_EXPONENT || how.form == VELMORA_WRITTEN_SCIENTIFIC));
    Expect((how.form == VELMORA_WRITTEN_SCIENTIFIC) ==
           (text.find_first_of("eE") != std::string_view::npos));
    if (how.form == VELMORA_WRITTEN_POINT) Expect(rounded.back() == '.');
    if (how.form == VELMORA_WRITTEN_ZEROS) Expect(rounded.back() == '0' && how.place > 0);
    if (how.form == VELMORA_WRITTEN_FRACTION) Expect(how.place < 0);
    if (how.form == VELMORA_WRITTEN_WHOLE || how.form == VELMORA_WRITTEN_POINT) {
      Expect(how.place == 0);
    }
    Expect(velmora_count_number(rounded.data(), rounded.size()) == figures);
  }
  return 0;
}
