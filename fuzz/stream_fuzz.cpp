// Feeds a text to the C interface's stream in pieces cut at arbitrary places and checks it
// against velmora_count_text on the whole text: the same counts, each token handed over
// by the feed that takes the byte after it, each place holding its token, and each feed
// taking the bytes before a NUL. The first byte of the input sets the cuts and whether
// places are asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "velmora/velmora.h"

namespace {

bool EndsAToken(char byte) { return byte == '\0' || byte == ' ' || (byte >= '\t' && byte <= '\r'); }

struct Handed {
  std::vector<std::int32_t> counts;
  std::vector<velmora_place> places;
  bool withPlaces;
};

void Collect(void* context, const std::int32_t* counts, const velmora_place* places,
             std::size_t tokens) {
  Handed& handed = *static_cast<Handed*>(context);
  if ((places != nullptr) != handed.withPlaces) std::abort();
  handed.counts.insert(handed.counts.end(), counts, counts + tokens);
  if (places != nullptr) handed.places.insert(handed.places.end(), places, places + tokens);
}

void Expect(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned seed = data[0];
  const char* text = reinterpret_cast<const char*>(data) + 1;
  const std::size_t length = size - 1;
  const std::size_t taken = static_cast<std::size_t>(std::find(text, text + length, '\0') - text);

  const std::size_t tokens = velmora_count_text(text, length, nullptr, 0);
  std::vector<std::int32_t> counts(tokens);
  Expect(velmora_count_text(text, length, counts.data(), counts.size()) == tokens);

  Handed handed{{}, {}, (seed & 1) != 0};
  velmora_stream* stream =
      velmora_stream_create(Collect, &handed, handed.withPlaces ? VELMORA_PLACES : 0);
  Expect(stream != nullptr);
  std::size_t given = 0;
  for (unsigned step = seed >> 1; given < length; step = step * 5 + 1) {
    // Pieces of 0 to 31 bytes, and now and then one of a few chunks.
    const std::size_t end = std::min(length, given + (step % 7 == 0 ? 40 + step % 141 : step % 32));
    const std::size_t took = velmora_stream_feed(stream, text + given, end - given);
    Expect(took == (given > taken ? 0 : std::min(end, taken) - given));
    given = end;
    // Handed over: every token the text has up to here, but one still running at its end.
    const bool running = given <= taken && given > 0 && !EndsAToken(text[given - 1]);
    Expect(handed.counts.size() == velmora_count_text(text, given, nullptr, 0) - (running ? 1 : 0));
  }
  velmora_stream_finish(stream);
  velmora_stream_free(stream);
  Expect(handed.counts == counts);

  if (handed.withPlaces) {
    // Each place is the whole of a token, in order, and its count is that token's.
    std::uint64_t after = 0;
    for (std::size_t i = 0; i < handed.places.size(); ++i) {
      const velmora_place place = handed.places[i];
      Expect(after <= place.start && place.start < place.end && place.end <= taken);
      Expect(place.start == 0 || EndsAToken(text[place.start - 1]));
      Expect(place.end == length || EndsAToken(text[place.end]));
      Expect(std::none_of(text + place.start, text + place.end, EndsAToken));
      Expect(velmora_count(text + place.start, place.end - place.start) == counts[i]);
      after = place.end + 1;
    }
  }
  return 0;
}
