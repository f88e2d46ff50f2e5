/* Velmora: how many significant figures a number has, counted on its bytes exactly as
 * typed, as the Velmora program counts them.
 *
 * The rules: leading zeros never count, nor the zeros right after the point when the
 * part before it is empty or zero; a whole number's trailing zeros do not count, while
 * with a point every zero after the first figure does; the first point never counts;
 * every other byte counts, digit or not ("-5" has 2, "1e5" has 3, "1.2.3" has 4).
 *
 * Every function may be called from several threads at once; a stream is used by one
 * thread at a time. No function keeps a pointer it was given, prints or exits. A null
 * pointer with length 0 is an empty text.
 */
#ifndef VELMORA_VELMORA_H
#define VELMORA_VELMORA_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define VELMORA_API __attribute__((visibility("default")))
#else
#define VELMORA_API
#endif

#define VELMORA_VERSION_MAJOR 2
#define VELMORA_VERSION_MINOR 0
#define VELMORA_VERSION_PATCH 1

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version as people read it, "2.0.1 Beta". */
VELMORA_API const char* velmora_version(void);

/* The count of one token's `length` bytes. Any byte may be in it: whitespace and NUL are
 * figures like any other here. The result lies between 0 and `length`, and stops at
 * INT32_MAX for longer tokens. */
VELMORA_API int32_t velmora_count(const char* token, size_t length);

/* Splits `text` into tokens as the program reads its input: space, tab, line feed,
 * vertical tab, form feed and carriage return separate them, and a NUL byte ends the
 * text. Writes the count of each token, in order, to `counts`, at most `capacity` of
 * them, and returns how many tokens the text has: a caller may ask with `capacity` 0
 * first. ("exit" is a token like any other here: stopping at it is the program's rule.) */
VELMORA_API size_t velmora_count_text(const char* text, size_t length, int32_t* counts,
                                      size_t capacity);

/* Why a byte of a token counts, or does not (`velmora_explain`). */
enum velmora_reason {
  VELMORA_DIGIT = 1,            /* counts: a digit, zeros between or after figures too */
  VELMORA_OTHER = 2,            /* counts: any other byte, counted as typed: a sign, a
                                   letter, an exponent, a second point */
  VELMORA_LEADING_ZERO = 3,     /* does not count: a zero before the first figure */
  VELMORA_ZERO_AFTER_POINT = 4, /* does not count: a zero after the point and before the
                                   first figure, the part before the point empty or zero */
  VELMORA_TRAILING_ZERO = 5,    /* does not count: a trailing zero of a whole number */
  VELMORA_POINT = 6             /* does not count: the first point */
};

/* Whether a byte with `reason` counts. */
#define VELMORA_COUNTS(reason) ((reason) == VELMORA_DIGIT || (reason) == VELMORA_OTHER)

/* Writes to `reasons[i]` why byte i of the token counts or not (an enum velmora_reason),
 * for each of its `length` bytes, and returns the token's count, as `velmora_count`. */
VELMORA_API int32_t velmora_explain(const char* token, size_t length, uint8_t* reasons);

/* --- text that comes in pieces */

/* Where a token lies in a stream's text: the offset of its first byte and one past its
 * last, counted from the start of the text. */
typedef struct velmora_place {
  uint64_t start;
  uint64_t end;
} velmora_place;

/* Receives the tokens a stream has counted, in order: `tokens` counts, and their places
 * when the stream was made with VELMORA_PLACES (else `places` is null). The arrays are
 * the stream's own and are good only during the call. */
typedef void velmora_tokens_fn(void* context, const int32_t* counts, const velmora_place* places,
                               size_t tokens);

/* Flags for `velmora_stream_create`. */
#define VELMORA_PLACES 1u /* give each token's place too */

/* A text counted as it comes, piece by piece, in constant memory: a token that runs
 * across pieces is counted whole, whatever its length. */
typedef struct velmora_stream velmora_stream;

/* Makes a stream that hands its tokens to `on_tokens` with `context`. Returns null when
 * there is no memory for it. */
VELMORA_API velmora_stream* velmora_stream_create(velmora_tokens_fn* on_tokens, void* context,
                                                  unsigned flags);

/* Counts the next `length` bytes of the text. Every token that ends in them has been
 * handed over when it returns; the token at their end may go on in the next piece.
 * Returns how many bytes it took: all of them, or those before a NUL byte, which ends
 * the text (and counts its last token); after the end it takes none. */
VELMORA_API size_t velmora_stream_feed(velmora_stream* stream, const char* piece, size_t length);

/* Ends the text: its last token is counted and handed over. */
VELMORA_API void velmora_stream_finish(velmora_stream* stream);

/* Frees a stream made by `velmora_stream_create`; null is allowed. */
VELMORA_API void velmora_stream_free(velmora_stream* stream);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_VELMORA_H */
