// Calculates arbitrary text through the C interface (velmora_calculate, velmora_steps_*)
// and checks what must hold of any answer: an error with its fault inside the expression,
// or an answer that is a number, that calculates to itself, that has the figures its last
// step keeps, and that comes back the same from the steps; the steps' records naming only
// bytes there are, each operand an earlier step's result or a number; nothing written past
// the room given. The first byte of the input chooses the ties and the room; the rest is
// the expression.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velmora/velmora.h"

namespace {

void Expect(bool condition) {
  if (!condition) std::abort();
}

bool IsError(std::int64_t result) {
  return result == VELMORA_OUT_OF_RANGE || result == VELMORA_MALFORMED ||
         result == VELMORA_DIVISION_BY_ZERO || result == VELMORA_TOO_LARGE ||
         result == VELMORA_TOO_DEEP;
}

// The answer, or the empty text with `result` an error.
std::string Calculate(std::string_view expression, unsigned flags, std::int64_t& result,
                      std::size_t& fault) {
  result = velmora_calculate(expression.data(), expression.size(), flags, nullptr, 0, &fault);
  if (result < 0) return {};
  std::string answer(static_cast<std::size_t>(result), '#');
  std::size_t again;
  Expect(velmora_calculate(expression.data(), expression.size(), flags, answer.data(),
                           answer.size(), &again) == result &&
         again == fault);
  return answer;
}

bool Within(velmora_place place, std::size_t length) {
  return place.start <= place.end && place.end <= length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned flags = (data[0] & 1) != 0 ? VELMORA_TIES_TO_EVEN : 0;
  const std::string_view expression(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::int64_t result;
  std::size_t fault;
  const std::string answer = Calculate(expression, flags, result, fault);
  Expect(result >= 0 || IsError(result));
  Expect(fault <= expression.size());
  Expect(result < 0 || fault == expression.size());

  // Into less room: its first bytes, and nothing past them.
  if (result > 0) {
    const std::size_t capacity = answer.size() * (data[0] >> 1) / 128;
    std::string room(capacity + 8, '#');
    Expect(velmora_calculate(expression.data(), expression.size(), flags, room.data(), capacity,
                             nullptr) == result);
    Expect(room == answer.substr(0, capacity) + std::string(8, '#'));
  }

  // The answer is a number, and a lone number is its own answer.
  if (result >= 0) {
    Expect(velmora_count_number(answer.data(), answer.size()) >= 0);
    std::int64_t again;
    std::size_t againFault;
    Expect(Calculate(answer, flags, again, againFault) == answer);
  }

  // The steps: the same answer or error, first in their text; every place within what
  // it names; every operand a number or an earlier step's result.
  velmora_steps* steps = velmora_steps_create(expression.data(), expression.size(), flags);
  Expect(steps != nullptr);
  std::size_t stepsFault;
  Expect(velmora_steps_answer(steps, &stepsFault) == result && stepsFault == fault);
  std::size_t length;
  const char* text = velmora_steps_text(steps, &length);
  Expect(result < 0 || std::string_view(text, length).substr(0, answer.size()) == answer);
  std::size_t count;
  const velmora_step* list = velmora_steps_list(steps, &count);
  for (std::size_t i = 0; i < count; ++i) {
    const velmora_step& step = list[i];
    Expect(step.operation >= VELMORA_ADD && step.operation <= VELMORA_DIVIDE);
    Expect(step.decided_by >= VELMORA_LEFT && step.decided_by <= VELMORA_BOTH);
    Expect(step.figures >= 0);
    Expect(Within(step.symbol, expression.size()) && Within(step.exact, length) &&
           Within(step.rounded, length) && step.exact.start >= answer.size());
    for (const velmora_operand* operand : {&step.left, &step.right}) {
      Expect(operand->step >= -1 && operand->step < static_cast<std::int64_t>(i));
      Expect(Within(operand->source, expression.size()) && Within(operand->text, length));
      Expect(operand->figures >= 0);
    }
    Expect(step.left.source.end <= step.symbol.start && step.symbol.end <= step.right.source.start);
    // A step's rounded text is a number with the figures it keeps (+ -: at least, as a
    // carry may add one), unless it keeps more than it shows.
    const std::string_view rounded(text + step.rounded.start,
                                   step.rounded.end - step.rounded.start);
    if (rounded.find("\xe2\x80\xa6") == std::string_view::npos) {
      const std::int32_t figures = velmora_count_number(rounded.data(), rounded.size());
      Expect(figures >= 0);
      Expect(step.operation >= VELMORA_MULTIPLY ? figures == step.figures
                                                : figures >= step.figures);
    }
  }
  // The last step is the last operation: the answer has the figures it keeps.
  if (result >= 0 && count > 0 && list[count - 1].operation >= VELMORA_MULTIPLY) {
    Expect(velmora_count_number(answer.data(), answer.size()) == list[count - 1].figures);
  }
  velmora_steps_free(steps);
  return 0;
}
