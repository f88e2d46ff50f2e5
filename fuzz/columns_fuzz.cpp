// Counts a column of cells at once (velmora_count_each, velmora_count_number_each, and
// CountEachToken with every kernel that runs here) and checks each cell against its count
// one at a time (velmora_count, velmora_count_number). The input is the cells one after
// another, each a byte giving its length (the rest of the input where it is longer) then
// its bytes; each cell is copied into memory of its own, so that a read past it is seen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "velmora/engine.h"
#include "velmora/velmora.h"

namespace {

void Expect(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::unique_ptr<char[]>> owned;
  std::vector<const char*> cells;
  std::vector<std::size_t> lengths;
  for (std::size_t at = 0; at < size;) {
    const std::size_t asked = data[at++];
    const std::size_t length = std::min(asked, size - at);
    // An empty cell is given as a null pointer now and then, which the interface allows.
    owned.push_back(length == 0 ? nullptr : std::make_unique<char[]>(length));
    if (length > 0) std::copy(data + at, data + at + length, owned.back().get());
    cells.push_back(length == 0 && cells.size() % 2 == 0 ? nullptr : owned.back().get());
    lengths.push_back(length);
    at += length;
  }
  const std::size_t count = cells.size();

  std::vector<std::int32_t> counts(count + 1, -7);
  velmora_count_each(cells.data(), lengths.data(), count, counts.data());
  for (std::size_t i = 0; i < count; ++i) {
    Expect(counts[i] == velmora_count(cells[i], lengths[i]));
  }
  Expect(counts[count] == -7);  // nothing written past the column

  for (const Kernel& kernel : Kernels()) {
    if (!kernel.runsHere()) continue;
    std::vector<std::int32_t> each(count, -7);
    CountEachToken(cells.data(), lengths.data(), count, each.data(), kernel);
    Expect(std::equal(each.begin(), each.end(), counts.begin()));
  }

  std::vector<std::int32_t> figures(count + 1, -7);
  velmora_count_number_each(cells.data(), lengths.data(), count, figures.data());
  for (std::size_t i = 0; i < count; ++i) {
    Expect(figures[i] == velmora_count_number(cells[i], lengths[i]));
  }
  Expect(figures[count] == -7);
  return 0;
}
