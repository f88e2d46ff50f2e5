// The C interface, over the engine.
// FIXME: a first form over the plain count, which keeps a running token's bytes; the
// block loop takes its place.
#include "velmora/velmora.h"

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/engine.h"

namespace {

bool EndsAToken(char byte) { return byte == '\0' || byte == ' ' || (byte >= '\t' && byte <= '\r'); }

}  // namespace

struct velmora_stream {
  velmora_tokens_fn* onTokens;
  void* context;
  bool places;
  bool ended = false;
  std::uint64_t offset = 0;
  std::string token;
  std::vector<std::int32_t> counts;
  std::vector<velmora_place> placesOf;
};

namespace {

void Hand(velmora_stream& stream) {
  if (stream.counts.empty()) return;
  stream.onTokens(stream.context, stream.counts.data(),
                  stream.places ? stream.placesOf.data() : nullptr, stream.counts.size());
  stream.counts.clear();
  stream.placesOf.clear();
}

void EndToken(velmora_stream& stream) {
  if (stream.token.empty()) return;
  stream.counts.push_back(CountSignificantFigures(stream.token));
  if (stream.places)
    stream.placesOf.push_back({stream.offset - stream.token.size(), stream.offset});
  stream.token.clear();
}

}  // namespace

extern "C" {

const char* velmora_version(void) { return VELMORA_DISPLAY_VERSION; }

int32_t velmora_count(const char* token, size_t length) {
  return CountSignificantFigures(std::string_view(token, length));
}

int32_t velmora_explain(const char* token, size_t length, uint8_t* reasons) {
  return ExplainSignificantFigures(std::string_view(token, length),
                                   reinterpret_cast<ByteReason*>(reasons));
}

size_t velmora_count_text(const char* text, size_t length, int32_t* counts, size_t capacity) {
  size_t tokens = 0;
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    const bool end = i == length || EndsAToken(text[i]);
    if (!end) continue;
    if (i > start) {
      if (tokens < capacity) counts[tokens] = velmora_count(text + start, i - start);
      ++tokens;
    }
    if (i < length && text[i] == '\0') break;
    start = i + 1;
  }
  return tokens;
}

velmora_stream* velmora_stream_create(velmora_tokens_fn* on_tokens, void* context, unsigned flags) {
  velmora_stream* stream = new (std::nothrow) velmora_stream;
  if (stream == nullptr) return nullptr;
  stream->onTokens = on_tokens;
  stream->context = context;
  stream->places = (flags & VELMORA_PLACES) != 0;
  return stream;
}

size_t velmora_stream_feed(velmora_stream* stream, const char* piece, size_t length) {
  if (stream->ended) return 0;
  size_t i = 0;
  for (; i < length; ++i, ++stream->offset) {
    if (EndsAToken(piece[i])) {
      EndToken(*stream);
      if (piece[i] == '\0') {
        stream->ended = true;
        break;
      }
    } else {
      stream->token += piece[i];
    }
  }
  Hand(*stream);
  return i;
}

void velmora_stream_finish(velmora_stream* stream) {
  if (!stream->ended) EndToken(*stream);
  stream->ended = true;
  Hand(*stream);
}

void velmora_stream_free(velmora_stream* stream) { delete stream; }

}  // extern "C"
