// Calculating in WebAssembly, under node: the C interface as the JavaScript module and the
// page are built on, on the sizes where a smaller stack and 32-bit words would show a
// fault: parentheses nested to the limit and far past it, 100,000 operations, the steps of
// 10,000, and the limits of exact values. Prints what failed; its status is their number.
#include <cstdio>
#include <string>
#include <string_view>

#include "velmora/velmora.h"

namespace {

int failures = 0;

void Expect(bool condition, const char* what) {
  if (condition) return;
  ++failures;
  std::printf("failed: %s\n", what);
}

// The answer, or "error N at F".
std::string Calculate(std::string_view expression) {
  std::size_t fault;
  const auto length =
      velmora_calculate(expression.data(), expression.size(), 0, nullptr, 0, &fault);
  if (length < 0) {
    return "error " + std::to_string(length) + " at " + std::to_string(fault);
  }
  std::string answer(static_cast<std::size_t>(length), '#');
  velmora_calculate(expression.data(), expression.size(), 0, answer.data(), answer.size(), nullptr);
  return answer;
}

}  // namespace

int main() {
  Expect(Calculate("(12.11 + 0.3) * 2.0") == "25", "a sum into a product");
  Expect(Calculate("1 / 3 * 7.5") == "3", "a quotient kept exactly");
  Expect(Calculate("4.0e3 * 2.00") == "8.0e3", "scientific");

  const auto deepest = static_cast<std::size_t>(VELMORA_DEEPEST);
  std::string waiting;
  for (std::size_t i = 0; i < deepest; ++i) waiting += "1.0 + (";
  waiting += "1.0" + std::string(deepest, ')');
  Expect(Calculate(waiting) == std::to_string(deepest + 1) + ".0",
         "nested to the limit, an operation waiting at each level");
  Expect(Calculate(std::string(deepest + 1, '(') + "1" + std::string(deepest + 1, ')')) ==
             "error " + std::to_string(VELMORA_TOO_DEEP) + " at " + std::to_string(deepest),
         "nested past the limit");
  Expect(Calculate(std::string(1'000'000, '(')) ==
             "error " + std::to_string(VELMORA_TOO_DEEP) + " at " + std::to_string(deepest),
         "a million parentheses");

  std::string sums = "0.5";
  for (int i = 0; i < 100'000; ++i) sums += " + 0.5";
  Expect(Calculate(sums) == "50000.5", "100,000 sums");
  std::string products = "1.1";
  for (int i = 0; i < 10'000; ++i) products += " * 1.1";
  Expect(Calculate(products) == "93" + std::string(412, '0'), "10,000 products, exactly");
  velmora_steps* steps = velmora_steps_create(products.data(), products.size(), 0);
  std::size_t count = 0;
  if (steps != nullptr) velmora_steps_list(steps, &count);
  Expect(count == 10'000, "their steps");
  velmora_steps_free(steps);

  Expect(Calculate("1e999999999 + 1") == "error " + std::to_string(VELMORA_TOO_LARGE) + " at 12",
         "a sum of a billion digits");
  const std::string ten(10'000'000, '3');
  Expect(Calculate(ten + " * " + ten) == "error " + std::to_string(VELMORA_TOO_LARGE) + " at 0",
         "two factors of 10 MB");
  const std::string half(static_cast<std::size_t>(VELMORA_LARGEST_EXACT) / 2, '9');
  Expect(
      Calculate(half + " * " + half + " * 1.0") == "1.0e" + std::to_string(VELMORA_LARGEST_EXACT),
      "a product of the largest length");
  std::printf("%d failed\n", failures);
  return failures;
}
