// The C interface to calculating: an expression's answer into the caller's room, or its
// steps in an object of their own, each step a record of fixed width naming its texts by
// their places in one text.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/calculate.h"
#include "velmora/velmora.h"

static_assert(sizeof(velmora_step) == 184 && offsetof(velmora_step, left) == 40 &&
                  offsetof(velmora_step, right) == 96 && offsetof(velmora_step, rounded) == 168,
              "velmora.h gives each field's offset");

struct velmora_steps {
  int64_t answer;
  size_t fault;
  std::string text;
  std::vector<velmora_step> list;
};

namespace {

std::string_view Text(const char* bytes, std::size_t length) {
  return length == 0 ? std::string_view() : std::string_view(bytes, length);
}

Ties TiesOf(unsigned flags) {
  return (flags & VELMORA_TIES_TO_EVEN) != 0 ? Ties::kToEven : Ties::kAwayFromZero;
}

velmora_place PlaceOf(Span span, std::uint64_t shift) {
  return {span.start + shift, span.end + shift};
}

velmora_operand OperandOf(const StepOperand& operand, std::uint64_t shift) {
  return {PlaceOf(operand.source, 0), PlaceOf(operand.text, shift), operand.step, operand.figures,
          operand.place};
}

}  // namespace

extern "C" {

int64_t velmora_calculate(const char* expression, size_t length, unsigned flags, char* answer,
                          size_t capacity, size_t* fault) {
  TextOut out{answer, capacity};
  const Calculated calculated = Calculate(Text(expression, length), TiesOf(flags), out, nullptr);
  if (fault != nullptr) *fault = calculated.fault;
  return calculated.error == CalculationError::kNone ? static_cast<int64_t>(out.length)
                                                     : static_cast<int64_t>(calculated.error);
}

velmora_steps* velmora_steps_create(const char* expression, size_t length, unsigned flags) {
  velmora_steps* const made = new (std::nothrow) velmora_steps;
  if (made == nullptr) return nullptr;
  try {
    Steps steps;
    TextOut measure;
    const Calculated calculated =
        Calculate(Text(expression, length), TiesOf(flags), measure, &steps);
    made->fault = calculated.fault;
    made->answer = calculated.error == CalculationError::kNone
                       ? static_cast<int64_t>(steps.answer.size())
                       : static_cast<int64_t>(calculated.error);
    // The answer first, then the steps' texts.
    const std::uint64_t shift = steps.answer.size();
    made->text = std::move(steps.answer);
    made->text += steps.text;
    made->list.reserve(steps.list.size());
    for (const Step& step : steps.list) {
      made->list.push_back(
          {static_cast<uint32_t>(step.operation), static_cast<uint32_t>(step.decider), step.figures,
           step.place, PlaceOf(step.symbol, 0), OperandOf(step.left, shift),
           OperandOf(step.right, shift), PlaceOf(step.exact, shift), PlaceOf(step.rounded, shift)});
    }
  } catch (const std::bad_alloc&) {
    delete made;
    return nullptr;
  }
  return made;
}

int64_t velmora_steps_answer(const velmora_steps* steps, size_t* fault) {
  if (fault != nullptr) *fault = steps->fault;
  return steps->answer;
}

const velmora_step* velmora_steps_list(const velmora_steps* steps, size_t* count) {
  *count = steps->list.size();
  return steps->list.data();
}

const char* velmora_steps_text(const velmora_steps* steps, size_t* length) {
  *length = steps->text.size();
  return steps->text.data();
}

void velmora_steps_free(velmora_steps* steps) { delete steps; }

}  // extern "C"
