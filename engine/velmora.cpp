// The C interface: the engine's counting, handed over in the caller's arrays or in
// batches to its callback.
#include "velmora/velmora.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "velmora/engine.h"

namespace {

// The counts of a text, in the caller's array as far as it goes.
struct CountsInto {
  std::int32_t* counts;
  std::size_t capacity;
  std::size_t tokens;
};

void TakeCounts(void* context, const std::int32_t* counts, const TokenPlace*, std::size_t tokens) {
  CountsInto& into = *static_cast<CountsInto*>(context);
  if (into.tokens < into.capacity) {
    std::memcpy(into.counts + into.tokens, counts,
                std::min(tokens, into.capacity - into.tokens) * sizeof *counts);
  }
  into.tokens += tokens;
}

// How many tokens a stream hands over at once, at most.
constexpr std::size_t kBatchTokens = 4096;

static_assert(sizeof(TokenPlace) == sizeof(velmora_place));

}  // namespace

struct velmora_stream {
  velmora_tokens_fn* onTokens;
  void* context;
  bool withPlaces;
  TextCounter counter;
  std::size_t held;
  std::int32_t counts[kBatchTokens];
  velmora_place places[kBatchTokens];
};

namespace {

void HandOver(velmora_stream& stream) {
  if (stream.held == 0) return;
  stream.onTokens(stream.context, stream.counts, stream.withPlaces ? stream.places : nullptr,
                  stream.held);
  stream.held = 0;
}

// Gathers the engine's batches of tokens and hands them over whenever the stream's is full.
void Gather(void* context, const std::int32_t* counts, const TokenPlace* places,
            std::size_t tokens) {
  velmora_stream& stream = *static_cast<velmora_stream*>(context);
  while (tokens != 0) {
    const std::size_t taken = std::min(tokens, kBatchTokens - stream.held);
    std::memcpy(stream.counts + stream.held, counts, taken * sizeof *counts);
    if (places != nullptr) {
      std::memcpy(stream.places + stream.held, places, taken * sizeof *places);
      places += taken;
    }
    stream.held += taken;
    counts += taken;
    tokens -= taken;
    if (stream.held == kBatchTokens) HandOver(stream);
  }
}

TokenSink SinkOf(velmora_stream& stream) { return {Gather, &stream, stream.withPlaces}; }

}  // namespace

extern "C" {

const char* velmora_version(void) { return VELMORA_DISPLAY_VERSION; }

unsigned velmora_version_number(void) { return VELMORA_VERSION_NUMBER; }

int32_t velmora_count(const char* token, size_t length) {
  return length == 0 ? 0 : CountSignificantFigures(std::string_view(token, length));
}

void velmora_count_each(const char* const* tokens, const size_t* lengths, size_t count,
                        int32_t* counts) {
  CountEachToken(tokens, lengths, count, counts);
}

int32_t velmora_explain(const char* token, size_t length, uint8_t* reasons) {
  if (length == 0) return 0;
  return ExplainSignificantFigures(std::string_view(token, length),
                                   reinterpret_cast<ByteReason*>(reasons));
}

size_t velmora_count_text(const char* text, size_t length, int32_t* counts, size_t capacity) {
  TextCounter counter = StartText();
  CountsInto into{counts, capacity, 0};
  const TokenSink sink{TakeCounts, &into, false};
  if (length != 0) CountPiece(counter, text, length, sink);
  FinishText(counter, sink);
  return into.tokens;
}

velmora_stream* velmora_stream_create(velmora_tokens_fn* on_tokens, void* context, unsigned flags) {
  if (on_tokens == nullptr) return nullptr;
  velmora_stream* const stream = new (std::nothrow) velmora_stream;
  if (stream == nullptr) return nullptr;
  stream->onTokens = on_tokens;
  stream->context = context;
  stream->withPlaces = (flags & VELMORA_PLACES) != 0;
  stream->counter = StartText();
  stream->held = 0;
  return stream;
}

size_t velmora_stream_feed(velmora_stream* stream, const char* piece, size_t length) {
  if (length == 0) return 0;
  const std::size_t taken = CountPiece(stream->counter, piece, length, SinkOf(*stream));
  HandOver(*stream);
  return taken;
}

void velmora_stream_finish(velmora_stream* stream) {
  FinishText(stream->counter, SinkOf(*stream));
  HandOver(*stream);
}

// Calls no callback: what velmora_stream_finish would still hand over is lost unless it is called
// first. A null stream is allowed.
void velmora_stream_free(velmora_stream* stream) { delete stream; }

}  // extern "C"
