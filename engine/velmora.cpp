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
  static constexpr bool kAsksPlaces = false;
  std::int32_t* counts;
  std::size_t capacity;
  std::size_t tokens;

  bool operator()(std::span<const std::int32_t> batch) {
    if (tokens < capacity) {
      std::memcpy(counts + tokens, batch.data(),
                  std::min(batch.size(), capacity - tokens) * sizeof *counts);
    }
    tokens += batch.size();
    return true;
  }
};

// How many tokens a stream hands over at once, at most.
constexpr std::size_t kBatchTokens = 4096;

}  // namespace

struct velmora_stream {
  velmora_tokens_fn* onTokens;
  void* context;
  bool withPlaces;
  TextCounter counter;
  std::int32_t counts[kBatchTokens];
  velmora_place places[kBatchTokens];
};

namespace {

// Gathers a stream's tokens and hands them over whenever the batch is full.
template <bool kWithPlaces>
struct Batching {
  static constexpr bool kAsksPlaces = kWithPlaces;
  velmora_stream* stream;
  std::size_t held;

  bool operator()(const Token& token) {
    stream->counts[held] = token.count;
    if constexpr (kWithPlaces) stream->places[held] = {token.Start(), token.end};
    if (++held == kBatchTokens) HandOver();
    return true;
  }

  // Without places, the counts of the engine's batches are copied in whole.
  bool operator()(std::span<const std::int32_t> counts) requires(!kWithPlaces) {
    while (!counts.empty()) {
      const std::size_t taken = std::min(counts.size(), kBatchTokens - held);
      std::memcpy(stream->counts + held, counts.data(), taken * sizeof *counts.data());
      held += taken;
      counts = counts.subspan(taken);
      if (held == kBatchTokens) HandOver();
    }
    return true;
  }

  void HandOver() {
    if (held == 0) return;
    stream->onTokens(stream->context, stream->counts, kWithPlaces ? stream->places : nullptr, held);
    held = 0;
  }
};

template <bool kWithPlaces>
std::size_t Feed(velmora_stream& stream, const char* piece, std::size_t length) {
  Batching<kWithPlaces> batching{&stream, 0};
  const Counted<Batching<kWithPlaces>> counted =
      CountPiece(stream.counter, piece, length, batching);
  Batching<kWithPlaces> left = counted.sink;
  left.HandOver();
  return counted.taken;
}

template <bool kWithPlaces>
void Finish(velmora_stream& stream) {
  FinishText(stream.counter, Batching<kWithPlaces>{&stream, 0}).HandOver();
}

}  // namespace

extern "C" {

const char* velmora_version(void) { return VELMORA_DISPLAY_VERSION; }

unsigned velmora_version_number(void) { return VELMORA_VERSION_NUMBER; }

int32_t velmora_count(const char* token, size_t length) {
  return length == 0 ? 0 : CountSignificantFigures(std::string_view(token, length));
}

int32_t velmora_explain(const char* token, size_t length, uint8_t* reasons) {
  if (length == 0) return 0;
  return ExplainSignificantFigures(std::string_view(token, length),
                                   reinterpret_cast<ByteReason*>(reasons));
}

size_t velmora_count_text(const char* text, size_t length, int32_t* counts, size_t capacity) {
  TextCounter counter;
  CountsInto into{counts, capacity, 0};
  if (length != 0) into = CountPiece(counter, text, length, into).sink;
  return FinishText(counter, into).tokens;
}

velmora_stream* velmora_stream_create(velmora_tokens_fn* on_tokens, void* context, unsigned flags) {
  if (on_tokens == nullptr) return nullptr;
  velmora_stream* const stream = new (std::nothrow) velmora_stream;
  if (stream == nullptr) return nullptr;
  stream->onTokens = on_tokens;
  stream->context = context;
  stream->withPlaces = (flags & VELMORA_PLACES) != 0;
  return stream;
}

size_t velmora_stream_feed(velmora_stream* stream, const char* piece, size_t length) {
  if (length == 0) return 0;
  return stream->withPlaces ? Feed<true>(*stream, piece, length)
                            : Feed<false>(*stream, piece, length);
}

void velmora_stream_finish(velmora_stream* stream) {
  if (stream->withPlaces) {
    Finish<true>(*stream);
  } else {
    Finish<false>(*stream);
  }
}

void velmora_stream_free(velmora_stream* stream) { delete stream; }

}  // extern "C"
