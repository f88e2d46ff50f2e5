/* Velmora: how many significant figures a number has, counted on its bytes exactly as
 * typed, as the Velmora program counts them; numbers read as numbers, their own figures
 * and their rounding to N figures (below, "numbers"); and calculating with them, + - * /,
 * exactly and step by step (below, "calculating").
 *
 * A number is counted on its bytes exactly as typed: leading zeros, those before its
 * first figure, never count, and a sign is a figure, so the zeros after it are not
 * leading; a whole number's trailing zeros do not count, while with a point every zero
 * after the first figure does; the first point never counts; every other byte counts,
 * digit or not ("-5" has 2, "-007" has 4, "1e5" has 3, "1.2.3" has 4).
 *
 * Every function may be called from several threads at once; a stream is used by one
 * thread at a time. No function keeps a pointer it was given, prints or exits. Each says
 * what it does with a null pointer.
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
/* The version as one number, for comparing in the preprocessor: 20001 for 2.0.1. */
#define VELMORA_VERSION_NUMBER \
  (VELMORA_VERSION_MAJOR * 100 * 100 + VELMORA_VERSION_MINOR * 100 + VELMORA_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version as people read it, "2.0.1 Beta"; never null. */
VELMORA_API const char* velmora_version(void);

/* The library's version as VELMORA_VERSION_NUMBER gives it: the library a program runs
 * with, which may be later than the header it was built with. */
VELMORA_API unsigned velmora_version_number(void);

/* The count of one token's `length` bytes. Any byte may be in it: whitespace and NUL are
 * figures like any other here. The result lies between 0 and `length`, and stops at
 * INT32_MAX for longer tokens. `token` may be null only when `length` is 0 (then 0). */
VELMORA_API int32_t velmora_count(const char* token, size_t length);

/* Counts `count` tokens at once, each as `velmora_count` does: token i is the `lengths[i]`
 * bytes at `tokens[i]` (null with length 0 is the empty token, 0), and `counts[i]` its
 * count. Quicker than a call for each: a token shorter than 64 bytes is counted without a
 * branch on its bytes. `tokens`, `lengths` and `counts` may be null only when `count` is
 * 0. */
VELMORA_API void velmora_count_each(const char* const* tokens, const size_t* lengths, size_t count,
                                    int32_t* counts);

/* Splits `text` into tokens as the program reads its input: space, tab, line feed,
 * vertical tab, form feed and carriage return separate them, and a NUL byte ends the
 * text. Writes the count of each token, in order, to `counts`, at most `capacity` of
 * them, and returns how many tokens the text has: a caller may ask with `capacity` 0
 * first. ("exit" is a token like any other here: stopping at it is the program's rule.)
 * `text` may be null only when `length` is 0 (no tokens), `counts` only when `capacity`
 * is 0. */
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
 * for each of its `length` bytes, and returns the token's count, as `velmora_count`.
 * `token` and `reasons` may be null only when `length` is 0 (then 0). */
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

/* Makes a stream that hands its tokens to `on_tokens` with `context` (which may be null,
 * and is handed over as it is). Returns null when `on_tokens` is null or there is no
 * memory for it. */
VELMORA_API velmora_stream* velmora_stream_create(velmora_tokens_fn* on_tokens, void* context,
                                                  unsigned flags);

/* Counts the next `length` bytes of the text. Every token that ends in them has been
 * handed over when it returns; the token at their end may go on in the next piece.
 * Returns how many bytes it took: all of them, or those before a NUL byte, which ends
 * the text (and counts its last token); after the end it takes none. `stream` must not
 * be null; `piece` may be null only when `length` is 0 (then it takes none). */
VELMORA_API size_t velmora_stream_feed(velmora_stream* stream, const char* piece, size_t length);

/* Ends the text: its last token is counted and handed over. `stream` must not be null. */
VELMORA_API void velmora_stream_finish(velmora_stream* stream);

/* Frees a stream made by `velmora_stream_create`; null is allowed, and does nothing. */
VELMORA_API void velmora_stream_free(velmora_stream* stream);

/* --- numbers: their own figures, and rounding to N figures
 *
 * A number is an optional sign ("+" or "-"), then digits with an optional point ("12",
 * "12.", "12.5", ".5"), then an optional exponent ("e" or "E", an optional sign, digits).
 * Any other text is not a number: no spaces, commas, "inf", "nan", hexadecimal, non-ASCII
 * digits, or a second point.
 *
 * A number's figures are its mantissa's (the part before any exponent), without its sign,
 * counted by the rules above: "-1.20E-3" has 3 (velmora_count counts the text "-1.20E-3"
 * as 7), "+007.50" has 3, "1200" has 2, "1200." has 4, "0.0050" has 2. A number whose
 * digits are all zeros has none.
 *
 * Rounding to N figures (N >= 1): the value is rounded exactly, at the Nth figure counted
 * from its first non-zero digit; a tie goes away from zero (as schools teach), or to the
 * even digit with VELMORA_TIES_TO_EVEN. Any number of figures may be asked for; past the
 * number's own, zeros are added.
 *
 * The result is written so that its own figures are exactly N, in the notation it was
 * given. With d1...dN the figures kept and p the power of ten of dN:
 * - a number without an exponent: if p < 0, its integer digits ("0" if none), a point,
 *   and the digits down to 10^p ("0.004567" to 2 is "0.0046", "2.5" to 3 "2.50",
 *   "0.0995" to 2 "0.10"); if p = 0, the digits, with a point after them when dN is a zero
 *   ("1234" to 4 is "1234", "9.99" to 2 "10.", "1000" to 4 "1000."); if p > 0 and dN is
 *   not a zero, the digits then p zeros ("1234" to 2 is "1200", to 3 "1230"); if p > 0
 *   and dN is a zero, scientific as below with "e" ("1204" to 3 is "1.20e3", "999" to 2
 *   "1.0e3");
 * - a number with an exponent: scientific: d1, then a point and d2...dN when N > 1, then
 *   the letter it was given ("e" or "E"), then the exponent in decimal, with "-" when
 *   negative and no "+" or leading zeros ("12.34e5" to 2 is "1.2e6", "4.567E-3" to 2
 *   "4.6E-3", "5e3" to 1 "5e3");
 * - the sign as it was typed ("+7" to 2 is "+7.0", "-0.004567" to 2 "-0.0046"); no
 *   leading zeros ("007.5" to 1 is "8", ".5" to 2 "0.50");
 * - a zero comes back unchanged: it has no figures to keep.
 * So for every number x that is not a zero and every N, the figures of round(x, N) are N,
 * and round(round(x, N), N) is round(x, N).
 *
 * The digits may be of any length; exponents are held to 18 digits, within
 * +-VELMORA_LARGEST_EXPONENT, as typed and as a rounding would write them. Nothing is
 * allocated: a number is rounded on its digits as they lie, in time linear in its length.
 */

/* The largest exponent a number may have, as typed or as its rounding would write it,
 * and the most figures a rounding may ask for. */
#define VELMORA_LARGEST_EXPONENT INT64_C(999999999999999999)

/* What the functions on numbers give for what they cannot answer: always negative. */
enum velmora_number_error {
  VELMORA_NOT_A_NUMBER = -1, /* the text is not a number */
  VELMORA_BAD_FIGURES = -2,  /* figures below 1, or above VELMORA_LARGEST_EXPONENT */
  VELMORA_OUT_OF_RANGE = -3  /* an exponent past +-VELMORA_LARGEST_EXPONENT, as typed or as
                                the rounded number would be written ("9.9e999999999999999999"
                                to 1 figure) */
};

/* Flags for `velmora_round`, `velmora_round_each`, `velmora_calculate` and
 * `velmora_steps_create`; other bits are reserved, 0. */
#define VELMORA_TIES_TO_EVEN 1u /* a tie goes to the even digit ("2.5" to 1 is "2") */

/* The figures of the number in `number`'s `length` bytes (the whole of them, no NUL
 * needed), or VELMORA_NOT_A_NUMBER when the text is not one. A number whose exponent is out
 * of range still has its figures. The result stops at INT32_MAX, as velmora_count's.
 * `number` may be null only when `length` is 0 (an empty text, not a number). */
VELMORA_API int32_t velmora_count_number(const char* number, size_t length);

/* The figures of `count` numbers at once, each as `velmora_count_number` gives them: number
 * i is the `lengths[i]` bytes at `numbers[i]` (null with length 0 is an empty text, not a
 * number), and `figures[i]` its figures or VELMORA_NOT_A_NUMBER. `numbers`, `lengths` and
 * `figures` may be null only when `count` is 0. */
VELMORA_API void velmora_count_number_each(const char* const* numbers, const size_t* lengths,
                                           size_t count, int32_t* figures);

/* Rounds the number in `number`'s `length` bytes to `figures` figures, ties away from zero
 * or, with VELMORA_TIES_TO_EVEN in `flags`, to even, and writes its text to `rounded`, at
 * most `capacity` bytes of it (no NUL after it), and returns its length: a caller may ask
 * with `capacity` 0 first, and a text longer than the capacity is cut there. Returns
 * VELMORA_BAD_FIGURES when `figures` is below 1 or above VELMORA_LARGEST_EXPONENT (whatever
 * the text), VELMORA_NOT_A_NUMBER when the text is not one, VELMORA_OUT_OF_RANGE for an
 * exponent out of range, and writes nothing then. `number` may be null only when `length`
 * is 0 (not a number), `rounded` only when `capacity` is 0.
 *
 *   char text[32];
 *   int64_t length = velmora_round("0.0995", 6, 2, 0, text, sizeof text);  (4: "0.10")
 *   velmora_round("2.5", 3, 1, VELMORA_TIES_TO_EVEN, text, sizeof text);  (1: "2")
 */
VELMORA_API int64_t velmora_round(const char* number, size_t length, int64_t figures,
                                  unsigned flags, char* rounded, size_t capacity);

/* Rounds `count` numbers at once, each as `velmora_round` does: number i is the
 * `lengths[i]` bytes at `numbers[i]` (null with length 0 is an empty text, not a number).
 * Their texts are written one after another, with nothing between them, to `rounded`, as
 * many of their bytes as `capacity` holds, and `results[i]` is the length of number i's
 * text there, or VELMORA_NOT_A_NUMBER or VELMORA_OUT_OF_RANGE for a number that has none
 * (and takes no room). Number i's text starts where the texts of those before it end: at
 * the sum of their results that are not negative. Returns the length of all the texts,
 * so that a caller may ask with `capacity` 0 first, or give room for what it expects and
 * ask again with the length returned when that is more; or VELMORA_BAD_FIGURES, with
 * nothing written to `rounded` or `results`, when `figures` is out of range. `numbers`,
 * `lengths` and `results` may be null only when `count` is 0, `rounded` only when
 * `capacity` is 0.
 *
 *   const char* cells[] = {"1234", "x", "999"};
 *   size_t lengths[] = {4, 1, 3};
 *   char texts[64];
 *   int64_t results[3];
 *   velmora_round_each(cells, lengths, 3, 2, 0, texts, sizeof texts, results);
 *   (9: "12001.0e3", results 4, VELMORA_NOT_A_NUMBER, 5)
 */
VELMORA_API int64_t velmora_round_each(const char* const* numbers, const size_t* lengths,
                                       size_t count, int64_t figures, unsigned flags, char* rounded,
                                       size_t capacity, int64_t* results);

/* How a rounding went, for explaining it step by step (`velmora_explain_round`). */
typedef struct velmora_rounding {
  int64_t first;   /* where the first figure kept lies in the number's bytes: its first
                      digit that is not a zero; -1 for a zero, which has none */
  int64_t decider; /* where the first digit dropped lies, which decided the rounding; -1
                      when none was (the number had N figures or fewer) */
  int64_t carried; /* the nines a carry went through, turned to zeros */
  int64_t added;   /* the zeros added past the number's own figures */
  int64_t place;   /* the power of ten of the last figure kept (p above) */
  int32_t outcome; /* an enum velmora_outcome */
  int32_t form;    /* an enum velmora_form: how the result is written */
} velmora_rounding;

/* What the digits dropped made of the figures kept. */
enum velmora_outcome {
  VELMORA_ALL_KEPT = 1, /* no digit dropped */
  VELMORA_DOWN = 2,     /* less than half of the last figure kept: the figures as they were */
  VELMORA_UP = 3,       /* more than half: the last figure kept raised by one */
  VELMORA_TIE_UP = 4,   /* exactly half, raised: away from zero, or to the even digit */
  VELMORA_TIE_DOWN = 5, /* exactly half, to the even digit, which the last figure kept was */
  VELMORA_NEW_DIGIT = 6 /* raised, and the carry went through every figure kept: a new
                           first digit, the figures ending a place higher ("9.99" to 2) */
};

/* Which of the written forms above a rounding took. */
enum velmora_form {
  VELMORA_WRITTEN_FRACTION = 1,   /* without an exponent, p < 0: "0.0046", "2.50" */
  VELMORA_WRITTEN_WHOLE = 2,      /* p = 0, dN not a zero: "1234" */
  VELMORA_WRITTEN_POINT = 3,      /* p = 0, dN a zero: a point after it, "10." */
  VELMORA_WRITTEN_ZEROS = 4,      /* p > 0, dN not a zero: p zeros after the digits, "1200" */
  VELMORA_WRITTEN_EXPONENT = 5,   /* p > 0, dN a zero: scientific with "e", "1.20e3" */
  VELMORA_WRITTEN_SCIENTIFIC = 6, /* a number with an exponent: scientific, "4.6E-3" */
  VELMORA_WRITTEN_ZERO = 7        /* a zero, unchanged */
};

/* Rounds the number as `velmora_round` does, and says in `rounding` how it went: returns
 * the length of its text (not written), or velmora_round's error, with nothing said then.
 * `number` may be null only when `length` is 0 (not a number); `rounding` must not be
 * null. */
VELMORA_API int64_t velmora_explain_round(const char* number, size_t length, int64_t figures,
                                          unsigned flags, velmora_rounding* rounding);

/* --- calculating with significant figures: + - * /, exact, every step explained
 *
 * An expression is numbers (as above, without a sign of their own), the operators "+",
 * "-", "*", "/" (and "×", "·", "÷", "−" in UTF-8, as a person types them), parentheses, a
 * leading "-" or "+" before a number or a parenthesis (one: "2 * -3" and "-(-3)", not
 * "--3"), and spaces anywhere between (space, tab, line feed, vertical tab, form feed,
 * carriage return). The usual order: "*" and "/" before "+" and "-", each from the left.
 *
 * Every number is a measurement, good to its own figures: "2" has one figure, "2.00"
 * three (no number is taken as exact); its place is that of its last figure ("1200" is
 * good to the hundreds, "1200." to the ones). A zero is good to the place it is written
 * to: "0.00" to the hundredths.
 *
 * × and ÷: the result has as many figures as the operand with the fewest. + and −: the
 * result is good to the place of the operand whose last figure lies furthest left (the
 * fewest decimal places).
 *
 * Nothing is rounded until the end. Each result is kept exactly (a quotient as a fraction,
 * so that its rounding is decided exactly); its figures or its place, as its operation
 * says, pass on to the next step: a sum's or difference's figures are counted on its exact
 * value from its first digit that is not a zero down to its place ("12.11 + 0.3" = 12.41,
 * good to the tenths, has 3), a product's or quotient's place is that of its last figure
 * on its exact value ("2.5 * 3.42" = 8.55, 2 figures, is good to the tenths). A product or
 * quotient with a factor of no figures (a zero, or a sum or difference that leaves nothing
 * at its place) is 0, good to the ones; dividing by such a factor is division by zero. The
 * final value is rounded once: to its figures if the last operation was × or ÷ (a lone
 * number keeps its own), at its place if it was + or −; a tie away from zero, or to the
 * even digit with VELMORA_TIES_TO_EVEN.
 *
 * The answer is written as velmora_round writes a number without an exponent ("8.6",
 * "31.1", "2.0", "25", "1200", "10.", "1.20e3"), or in scientific form ("8.0e3") when any
 * number in the expression has an exponent, with the letter of the first ("e" or "E"); a
 * negative answer after "-", a zero without a sign. A zero is written to its place: at the
 * ones or below without an exponent ("1.50 - 1.50" is "0.00", "0.98 - 1.0" is "0.0", a
 * product with a zero factor "0"), above them with one ("1200 - 1200" is "0e2").
 *
 *   "2.5 * 3.42" is "8.6"            "12.11 + 18.0 + 1.013" is "31.1"
 *   "1.0 + 0.98" is "2.0"            "(12.11 + 0.3) * 2.0" is "25"
 *   "2 * 3.45" is "7"                "100 / 3" is "30"
 *   "100. / 3.0" is "33"             "1200 + 34.5" is "1200"
 *   "4.0e3 * 2.00" is "8.0e3"        "−2.5 × 3.42" is "-8.6"
 *   "0.125 * 1.0" is "0.13" ("0.12" with VELMORA_TIES_TO_EVEN)
 *   "2.5 * 1" is "3" ("2" with VELMORA_TIES_TO_EVEN)
 *
 * Limits, each with its error: a number in an operation, the numerator or denominator of
 * a step's exact value, and the digits of a quotient that the answer needs, each at most
 * VELMORA_LARGEST_EXACT digits ("1e999999999 + 1" would need a billion: too large, and so
 * is a product of two numbers of 10 MB); the exact values of all the steps together at
 * most VELMORA_EXACT_IN_ALL digits, which keeps any expression's work to a second or two;
 * parentheses nested at most VELMORA_DEEPEST deep; exponents within
 * +-VELMORA_LARGEST_EXPONENT, as typed, as each step's value has them, and as the answer is
 * written. A lone number ("(-2.50)") is not calculated with and may be of any length.
 * Expressions may be of any length and have any number of operations; the steps of at
 * most VELMORA_MOST_STEPS are recorded. Values are kept as numerators and denominators
 * times a power of ten, so that no exponent is ever written out as zeros.
 */

/* The most digits of a number in an operation, of the numerator or denominator of a
 * step's exact value, and of the digits of a quotient that an answer needs. */
#define VELMORA_LARGEST_EXACT 100000
/* The most digits of the exact values of all of a calculation's steps together. */
#define VELMORA_EXACT_IN_ALL INT64_C(1000000000)
/* The deepest parentheses may be nested. */
#define VELMORA_DEEPEST 10000
/* The most steps velmora_steps_create records. */
#define VELMORA_MOST_STEPS 100000

/* What the functions on expressions give for what they cannot answer, besides
 * VELMORA_OUT_OF_RANGE: always negative. Each comes with the place of its fault, a byte
 * offset in the expression. */
enum velmora_calculation_error {
  VELMORA_MALFORMED = -4,        /* not an expression: the fault is the first byte that
                                    cannot be part of one where it lies ("2 + * 3": the
                                    "*"), or the length where the expression ends too soon
                                    ("(2 + 3", "2 +") */
  VELMORA_DIVISION_BY_ZERO = -5, /* by a zero, or by what has no figures
                                    ("1 / (1.0 - 0.98)"): the fault is the operator */
  VELMORA_TOO_LARGE = -6,        /* past VELMORA_LARGEST_EXACT or VELMORA_EXACT_IN_ALL, or
                                    steps past VELMORA_MOST_STEPS: the fault is the number
                                    or the operator */
  VELMORA_TOO_DEEP = -7          /* parentheses nested past VELMORA_DEEPEST: the fault is
                                    the first parenthesis past it */
};
/* VELMORA_OUT_OF_RANGE (above) for an exponent past +-VELMORA_LARGEST_EXPONENT: the fault
 * is the number as typed, or the operator of the step whose value (or the answer) it is. */

/* Calculates the expression in `expression`'s `length` bytes (no NUL needed), rounding
 * the answer's ties away from zero or, with VELMORA_TIES_TO_EVEN in `flags`, to even, and
 * writes the answer to `answer`, at most `capacity` bytes of it (no NUL after it), and
 * returns its length: a caller may ask with `capacity` 0 first, and an answer longer than
 * the capacity is cut there. On an error returns it (a negative value: above) and writes
 * nothing. Where `fault` is not null, it is set to the byte offset of the error's fault,
 * or to `length` when there is none. The errors are found in the expression's order: the
 * first thing wrong in its text, before any arithmetic; then what a step runs into, step
 * by step. `expression` may be null only when `length` is 0 (the empty text, malformed at
 * 0), `answer` only when `capacity` is 0.
 *
 *   char answer[32];
 *   size_t fault;
 *   velmora_calculate("2.5 * 3.42", 10, 0, answer, sizeof answer, &fault);   (3: "8.6")
 *   velmora_calculate("2.5 * 1", 7, VELMORA_TIES_TO_EVEN, answer, 32, NULL); (1: "2")
 *   velmora_calculate("2 + * 3", 7, 0, answer, 32, &fault);    (VELMORA_MALFORMED, fault 4)
 *   velmora_calculate("1 / 0.0", 7, 0, answer, 32, &fault);    (VELMORA_DIVISION_BY_ZERO, 2)
 */
VELMORA_API int64_t velmora_calculate(const char* expression, size_t length, unsigned flags,
                                      char* answer, size_t capacity, size_t* fault);

/* --- a calculation's steps
 *
 * Each operation is a step, in the order they are taken (the usual order): its operands,
 * its exact result, what it keeps and which operand decided that, and its result rounded
 * as it keeps; enough to say it in words, with no rule stated again:
 *
 *   "2.5 × 3.42 = 8.55: a product keeps the fewest figures, 2 (2.5) → 8.6"
 *    left.text, symbol, right.text, exact; operation; figures; decided_by; rounded
 *
 * A sign is no step: it goes with its operand. Texts are UTF-8, in one text that the steps
 * name by byte offsets (velmora_place): each operand's value (a number as typed, after "-"
 * where a sign makes it negative, or an earlier step's exact result), each step's exact
 * result and its rounded result. An exact result shows its digits down to its last that is
 * not a zero, but no further than 6 places below the place the step keeps and no more than
 * 100 figures (at least its first), then "…" where more follow ("100 / 3" = "33.33333…",
 * "2.5 * 3.42" = "8.55"); a rounded result is written as the answer would be, but where it
 * keeps more than 100 figures, as its exact value's first 100 then "…". Both are written
 * without an exponent where the answer would be and the digits lie within 100 places of
 * the point (and, for a text cut by "…", reach the ones), else in scientific form
 * ("1.234567…e20"). Places are powers of ten: -1 the tenths, 2 the hundreds. */

/* What a step does (velmora_step's `operation`). */
enum velmora_operation {
  VELMORA_ADD = 1,      /* a sum: keeps the place furthest left */
  VELMORA_SUBTRACT = 2, /* a difference: keeps the place furthest left */
  VELMORA_MULTIPLY = 3, /* a product: keeps the fewest figures */
  VELMORA_DIVIDE = 4    /* a quotient: keeps the fewest figures */
};

/* Which operand decided what a step keeps (velmora_step's `decided_by`). */
enum velmora_decider {
  VELMORA_LEFT = 1,  /* the left one: fewer figures, or its place further left */
  VELMORA_RIGHT = 2, /* the right one */
  VELMORA_BOTH = 3   /* they are alike */
};

/* An operand of a step, as the step counts it. */
typedef struct velmora_operand {
  velmora_place source; /* where it lies in the expression, its sign and parentheses with
                           it */
  velmora_place text;   /* its value in the steps' text */
  int64_t step;         /* the index of the step whose result it is, or -1 for a number */
  int64_t figures;      /* its figures: a number's own; a step's, as that step has them */
  int64_t place;        /* the place of its last figure (a zero's: of its last digit) */
} velmora_operand;

/* One step. Its fields are 4 and 8 bytes wide and lie at the same offsets on every
 * target: 184 bytes in all, `figures` at 8, `place` 16, `symbol` 24, `left` 40 (each
 * operand 56 bytes: `source` 0, `text` 16, `step` 32, `figures` 40, `place` 48), `right`
 * 96, `exact` 152, `rounded` 168. */
typedef struct velmora_step {
  uint32_t operation;    /* an enum velmora_operation */
  uint32_t decided_by;   /* an enum velmora_decider */
  int64_t figures;       /* the result's figures: those kept (× ÷), or those counted on its
                            exact value down to its place (+ −); 0 for none */
  int64_t place;         /* the result's place: kept (+ −), or that of its last figure kept
                            (× ÷; 0 for a product of no figures) */
  velmora_place symbol;  /* the operator in the expression */
  velmora_operand left;  /* the operand before the operator */
  velmora_operand right; /* the one after it */
  velmora_place exact;   /* its exact result in the steps' text */
  velmora_place rounded; /* its result rounded as it keeps, in the steps' text */
} velmora_step;

/* A calculation's answer and steps, made by velmora_steps_create. */
typedef struct velmora_steps velmora_steps;

/* Calculates the expression as velmora_calculate does, recording each step. Returns null
 * only when there is no memory; an expression that cannot be answered gives its error
 * (velmora_steps_answer), with the steps taken before it. `expression` may be null only
 * when `length` is 0. */
VELMORA_API velmora_steps* velmora_steps_create(const char* expression, size_t length,
                                                unsigned flags);

/* What velmora_calculate returns for the expression: the answer's length (the answer is
 * the first bytes of velmora_steps_text) or its error; and its fault into `fault` where
 * that is not null. Past VELMORA_MOST_STEPS steps, VELMORA_TOO_LARGE at the operator of
 * the step past them, where velmora_calculate answers. `steps` must not be null. */
VELMORA_API int64_t velmora_steps_answer(const velmora_steps* steps, size_t* fault);

/* The steps, `*count` of them, in the order they were taken (none for a lone number, or
 * an error before any), good until the steps are freed. Neither pointer may be null. */
VELMORA_API const velmora_step* velmora_steps_list(const velmora_steps* steps, size_t* count);

/* The text the steps name, `*length` bytes (no NUL after them): the answer first; good
 * until the steps are freed. Neither pointer may be null. */
VELMORA_API const char* velmora_steps_text(const velmora_steps* steps, size_t* length);

/* Frees steps made by velmora_steps_create; null is allowed, and does nothing. */
VELMORA_API void velmora_steps_free(velmora_steps* steps);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_VELMORA_H */
