/* The C library as a program written in C links it, checked against the plain count
 * (PlainCount, PlainExplain: the engine's CountSignificantFigures and
 * ExplainSignificantFigures, built apart from the library).
 *
 * Usage: library_test [GROUP [SEED]]
 *   tables     the counting rules' tokens, through every entry point
 *   interface  what the header promises beyond the rules: the version, how a text is split,
 *              null pointers, capacity, the stream's pieces, places and end
 *   random     random texts, counted whole and fed to streams in random pieces (SEED)
 *   long       a token of more than INT32_MAX bytes, fed to a stream in pieces
 *   threads    the first calls made from several threads at once
 *   numbers    a number's figures and its rounding: the header's examples, its errors, the
 *              room written into, a column at once
 *   calculating  an expression's answer and its steps: the header's examples, the errors and
 *              their places, the steps walked as a C program walks them
 * Without GROUP: tables, interface, random, numbers and calculating. */
#define _POSIX_C_SOURCE 200809L

#include <inttypes.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <velmora/velmora.h>

int32_t PlainCount(const char* token, size_t length);
int32_t PlainExplain(const char* token, size_t length, uint8_t* reasons);

/* --- checks */

static int failures;

/* Reports a failed check on `text`, shown with its bytes escaped and cut short. */
static void Fail(int line, const char* what, const char* text, size_t length) {
  if (++failures > 20) return;
  fprintf(stderr, "line %d: %s, on \"", line, what);
  for (size_t i = 0; i < length && i < 60; ++i) {
    const unsigned char byte = (unsigned char)text[i];
    if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"') {
      fputc(byte, stderr);
    } else {
      fprintf(stderr, "\\x%02x", byte);
    }
  }
  fprintf(stderr, "%s\" (%zu bytes)\n", length > 60 ? "..." : "", length);
}

#define EXPECT(condition, what, text, length)             \
  do {                                                    \
    if (!(condition)) Fail(__LINE__, what, text, length); \
  } while (0)

static void* Allocate(size_t size) {
  void* memory = malloc(size == 0 ? 1 : size);
  if (memory == NULL) {
    fprintf(stderr, "out of memory\n");
    exit(2);
  }
  return memory;
}

/* --- what a text should give: its tokens, split here as the header says */

static int Separates(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

typedef struct {
  size_t tokens;
  int32_t* counts;
  velmora_place* places;
  size_t taken; /* the bytes before a NUL, or all of them */
} Expected;

static Expected Split(const char* text, size_t length) {
  Expected expected = {0, Allocate(length / 2 * sizeof(int32_t) + sizeof(int32_t)),
                       Allocate(length / 2 * sizeof(velmora_place) + sizeof(velmora_place)),
                       length};
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    const int nul = i < length && text[i] == '\0';
    if (i < length && !nul && !Separates(text[i])) continue;
    if (i > start) {
      expected.counts[expected.tokens] = PlainCount(text + start, i - start);
      expected.places[expected.tokens] = (velmora_place){start, i};
      ++expected.tokens;
    }
    if (nul) {
      expected.taken = i;
      break;
    }
    start = i + 1;
  }
  return expected;
}

static void FreeExpected(Expected* expected) {
  free(expected->counts);
  free(expected->places);
}

/* --- a stream, and what it has handed over */

typedef struct {
  size_t tokens, capacity;
  int32_t* counts;
  velmora_place* places;
  int withPlaces;  /* the stream was asked for places */
  int wrongPlaces; /* places given when not asked, or not given when asked */
} Handed;

static void Collect(void* context, const int32_t* counts, const velmora_place* places,
                    size_t tokens) {
  Handed* handed = context;
  if ((places != NULL) != handed->withPlaces) handed->wrongPlaces = 1;
  if (handed->tokens + tokens > handed->capacity) {
    handed->capacity = 2 * (handed->tokens + tokens);
    handed->counts = realloc(handed->counts, handed->capacity * sizeof(int32_t));
    handed->places = realloc(handed->places, handed->capacity * sizeof(velmora_place));
    if (handed->counts == NULL || handed->places == NULL) {
      fprintf(stderr, "out of memory\n");
      exit(2);
    }
  }
  memcpy(handed->counts + handed->tokens, counts, tokens * sizeof(int32_t));
  if (places != NULL) {
    memcpy(handed->places + handed->tokens, places, tokens * sizeof(velmora_place));
  }
  handed->tokens += tokens;
}

static velmora_stream* Create(Handed* handed, int withPlaces) {
  memset(handed, 0, sizeof *handed);
  handed->withPlaces = withPlaces;
  velmora_stream* stream = velmora_stream_create(Collect, handed, withPlaces ? VELMORA_PLACES : 0);
  if (stream == NULL) {
    fprintf(stderr, "velmora_stream_create gave no stream\n");
    exit(2);
  }
  return stream;
}

static void FreeHanded(Handed* handed) {
  free(handed->counts);
  free(handed->places);
}

static int SamePlaces(const velmora_place* a, const velmora_place* b, size_t tokens) {
  for (size_t i = 0; i < tokens; ++i) {
    if (a[i].start != b[i].start || a[i].end != b[i].end) return 0;
  }
  return 1;
}

/* Feeds `text` to a new stream in the pieces that end at each of `cuts` (then the rest),
 * and checks what each feed takes, that each token is handed over as soon as the byte
 * after it has been fed, and what the stream gives in all, against `expected`. */
static void ExpectStream(const char* text, size_t length, const size_t* cuts, size_t cutCount,
                         const Expected* expected, int withPlaces) {
  Handed handed;
  velmora_stream* stream = Create(&handed, withPlaces);
  size_t given = 0;
  size_t ended = 0; /* expected tokens whose end has been fed */
  for (size_t cut = 0; cut <= cutCount; ++cut) {
    const size_t end = cut < cutCount ? cuts[cut] : length;
    const size_t piece = end - given;
    const size_t took = velmora_stream_feed(stream, text + given, piece);
    const size_t shouldTake = given > expected->taken ? 0
                              : end > expected->taken ? expected->taken - given
                                                      : piece;
    EXPECT(took == shouldTake, "a feed takes the bytes before a NUL, none after", text, length);
    given = end;
    while (ended < expected->tokens && expected->places[ended].end < given) ++ended;
    EXPECT(handed.tokens == ended, "the tokens that end in a piece are handed over by then", text,
           length);
  }
  velmora_stream_finish(stream);
  EXPECT(handed.tokens == expected->tokens, "as many tokens as the text has", text, length);
  if (handed.tokens == expected->tokens) {
    EXPECT(memcmp(handed.counts, expected->counts, handed.tokens * sizeof(int32_t)) == 0,
           "the stream counts each token as the plain count", text, length);
    if (withPlaces) {
      EXPECT(SamePlaces(handed.places, expected->places, handed.tokens),
             "the stream gives each token's place", text, length);
    }
  }
  EXPECT(!handed.wrongPlaces, "places given exactly when asked for", text, length);
  velmora_stream_free(stream);
  FreeHanded(&handed);
}

/* Counts `text` whole, with room for every token, for more, for none, and for fewer
 * than it has. */
static void ExpectCountText(const char* text, size_t length, const Expected* expected) {
  const int32_t kUntouched = -7;
  const size_t tokens = expected->tokens;
  const size_t room = tokens + 2;
  const size_t capacities[] = {0, 1, tokens / 2, tokens > 0 ? tokens - 1 : 0, tokens, room};
  int32_t* counts = Allocate(room * sizeof(int32_t));
  for (size_t i = 0; i < sizeof capacities / sizeof capacities[0]; ++i) {
    const size_t capacity = capacities[i];
    for (size_t j = 0; j < room; ++j) counts[j] = kUntouched;
    EXPECT(velmora_count_text(text, length, capacity == 0 ? NULL : counts, capacity) == tokens,
           "velmora_count_text returns how many tokens there are", text, length);
    const size_t written = capacity < tokens ? capacity : tokens;
    EXPECT(memcmp(counts, expected->counts, written * sizeof(int32_t)) == 0,
           "velmora_count_text counts each token as the plain count", text, length);
    for (size_t j = written; j < room; ++j) {
      EXPECT(counts[j] == kUntouched, "velmora_count_text writes no more than it has room for",
             text, length);
    }
  }
  free(counts);
}

/* Every entry point on one text: counted whole, each token alone, and fed to streams
 * in one piece, byte by byte, and cut at each place when short. */
static void ExpectText(const char* text, size_t length) {
  Expected expected = Split(text, length);
  ExpectCountText(text, length, &expected);
  for (size_t i = 0; i < expected.tokens; ++i) {
    const velmora_place place = expected.places[i];
    EXPECT(velmora_count(text + place.start, place.end - place.start) == expected.counts[i],
           "velmora_count counts a token as the plain count", text, length);
  }
  ExpectStream(text, length, NULL, 0, &expected, 1);
  ExpectStream(text, length, NULL, 0, &expected, 0);
  if (length <= 4096) {
    size_t* cuts = Allocate(length * sizeof(size_t));
    for (size_t i = 0; i < length; ++i) cuts[i] = i;
    ExpectStream(text, length, cuts, length, &expected, 1);
    if (length <= 200) {
      for (size_t at = 0; at <= length; ++at) {
        const size_t twice[2] = {at, at}; /* and an empty piece there */
        ExpectStream(text, length, twice, 2, &expected, 1);
      }
    }
    free(cuts);
  }
  FreeExpected(&expected);
}

/* --- the counting rules' tokens */

typedef struct {
  const char* bytes;
  size_t length; /* 0: up to the NUL */
  const char* why;
} Token;

/* One token through velmora_count and velmora_explain, against the plain count; then, when
 * it holds no byte that ends a token in a text, in texts at every offset from the start of
 * a stretch, through velmora_count_text and streams. */
static void ExpectToken(const char* bytes, size_t length, const char* why) {
  const int32_t plain = PlainCount(bytes, length);
  EXPECT(velmora_count(bytes, length) == plain, why, bytes, length);
  int32_t each[2] = {-1, -1};
  const char* const column[2] = {bytes, "2.50"};
  const size_t lengths[2] = {length, 4};
  velmora_count_each(column, lengths, 2, each);
  EXPECT(each[0] == plain && each[1] == 3, "velmora_count_each", bytes, length);
  uint8_t* reasons = Allocate(length);
  uint8_t* plainReasons = Allocate(length);
  EXPECT(velmora_explain(bytes, length, reasons) == plain, why, bytes, length);
  PlainExplain(bytes, length, plainReasons);
  EXPECT(memcmp(reasons, plainReasons, length) == 0, why, bytes, length);
  int32_t counted = 0;
  for (size_t i = 0; i < length; ++i) counted += VELMORA_COUNTS(reasons[i]) ? 1 : 0;
  EXPECT(counted == plain, "the bytes explained as counting are the count", bytes, length);
  free(reasons);
  free(plainReasons);

  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\0' || Separates(bytes[i])) return;
  }
  const size_t offsets = length > 1000 ? 3 : 65;
  char* text = Allocate(length + 70);
  for (size_t offset = 0; offset<offsets; offset += length> 1000 ? 31 : 1) {
    memset(text, ' ', offset);
    if (offset > 0) text[0] = '\n';
    memcpy(text + offset, bytes, length);
    memcpy(text + offset + length, "\t5", 2);
    ExpectText(text, offset + length + 2);
  }
  ExpectText(bytes, length);
  free(text);
}

static void ExpectTokens(const Token* tokens, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    ExpectToken(tokens[i].bytes, tokens[i].length ? tokens[i].length : strlen(tokens[i].bytes),
                tokens[i].why);
  }
}

#define COUNT_OF(array) (sizeof(array) / sizeof((array)[0]))

static void CheckTables(void) {
  static const Token wholeNumbers[] = {
      {"", 0, "no figures"},
      {"0", 0, "a lone zero"},
      {"000", 0, "zeros alone"},
      {"5", 0, "one figure"},
      {"1200", 0, "trailing zeros are placeholders"},
      {"1002", 0, "zeros between figures count"},
      {"0100", 0, "leading and trailing zeros both dropped"},
      {"10203000", 0, "inner zeros kept, trailing run dropped"},
      {"00700", 0, "trailing run never reaches into the leading zeros"},
      {"100000000", 0, "one byte past a word"},
      {"10000000000000000", 0, "seventeen bytes, trailing run"},
  };
  static const Token significantIntegerPart[] = {
      {"100.", 0, "zeros before the point count"},
      {"12.30", 0, "trailing zeros of the fraction count"},
      {"0012.50", 0, "leading zeros dropped, all else counts"},
      {"1200.0", 0, "every zero after the first figure"},
      {"-0.5", 0, "a sign makes the integer part significant"},
      {"-.5", 0, "a sign alone is a significant integer part"},
  };
  static const Token zeroIntegerPart[] = {
      {"0.0050", 0, "fraction less its leading zeros"},
      {"00.50", 0, "longer zero integer part"},
      {".5", 0, "empty integer part"},
      {".000120", 0, "fraction zeros before the first figure dropped"},
      {"0.000", 0, "fraction of zeros only"},
      {"0.", 0, "nothing after the point"},
      {".", 0, "the point alone"},
      {"0.00000000000005", 0, "sixteen bytes, the figure last"},
      {"000000000000000.5", 0, "the point past sixteen bytes"},
  };
  static const Token onlyTheFirstPoint[] = {
      {"1.2.3", 0, "second point is a figure"},
      {"0.5.0", 0, "second point is a figure"},
      {"..", 0, "second point after an empty integer part"},
      {"0..0", 0, "second point then a trailing zero"},
  };
  static const Token everyOtherByte[] = {
      {"-5", 0, "a sign counts"},
      {"1,000", 0, "a comma ends no run"},
      {"1e10", 0, "exponent zeros are trailing zeros of a whole token"},
      {"abc", 0, "no validation"},
      {"exit", 0, "the stop word is a token like any other"},
      {"exit.", 0, "point dropped, letters count"},
      {"0\xff\x80", 0, "high bytes are figures"},
      {"\xc2\xa0"
       "0",
       0, "a no-break space is no separator"},
      {"\x1c\x1f\x7f", 0, "control bytes other than whitespace are figures"},
  };
  /* To velmora_count a token is all its bytes: those that end a token in a text are
   * figures here. */
  static const Token separatorsInAToken[] = {
      {"1 0", 0, "a space is a figure"},
      {"0\t5", 0, "a tab is a figure, and ends the leading zeros"},
      {"0\0"
       "5",
       3, "a NUL is a figure"},
      {"1\r\n00", 0, "line ends are figures; the trailing zeros are dropped"},
      {" .5", 0, "a space makes the integer part significant"},
      {"\0", 1, "a NUL alone"},
      {"0.\v\f", 0, "vertical tab and form feed after the point"},
  };
  ExpectTokens(wholeNumbers, COUNT_OF(wholeNumbers));
  ExpectTokens(significantIntegerPart, COUNT_OF(significantIntegerPart));
  ExpectTokens(zeroIntegerPart, COUNT_OF(zeroIntegerPart));
  ExpectTokens(onlyTheFirstPoint, COUNT_OF(onlyTheFirstPoint));
  ExpectTokens(everyOtherByte, COUNT_OF(everyOtherByte));
  ExpectTokens(separatorsInAToken, COUNT_OF(separatorsInAToken));

  /* Long tokens, across stretches and blocks of every size the library might use: runs
   * of a MiB of zeros (Z) with a few other bytes between them. */
  static const Token longTokens[] = {
      {"1Z", 0, "a long trailing run"},
      {"Z1Z1Z", 0, "a long inner run"},
      {"0.Z5", 0, "a long run after a zero integer part"},
      {"1.Z", 0, "a long measured fraction"},
      {"Z.Z", 0, "long runs of zeros on both sides of the point"},
  };
  const size_t zeros = (size_t)1 << 20;
  char* token = Allocate(3 * zeros + 8);
  for (size_t i = 0; i < COUNT_OF(longTokens); ++i) {
    size_t length = 0;
    for (const char* byte = longTokens[i].bytes; *byte != '\0'; ++byte) {
      if (*byte == 'Z') {
        memset(token + length, '0', zeros);
        length += zeros;
      } else {
        token[length++] = *byte;
      }
    }
    ExpectToken(token, length, longTokens[i].why);
  }
  free(token);
}

/* --- what the header promises beyond the rules */

typedef struct {
  const char* text;
  size_t length; /* 0: up to the NUL */
  size_t tokens;
  const char* why;
} Text;

static void CheckInterface(void) {
  /* The version the header names is the library's. */
  char number[32];
  snprintf(number, sizeof number, "%d.%d.%d", VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR,
           VELMORA_VERSION_PATCH);
  const char* version = velmora_version();
  EXPECT(strncmp(version, number, strlen(number)) == 0 &&
             (version[strlen(number)] == '\0' || version[strlen(number)] == ' '),
         "velmora_version begins with the header's version", version, strlen(version));
  EXPECT(velmora_version_number() == VELMORA_VERSION_NUMBER &&
             VELMORA_VERSION_NUMBER == VELMORA_VERSION_MAJOR * 10000 +
                                           VELMORA_VERSION_MINOR * 100 + VELMORA_VERSION_PATCH,
         "velmora_version_number is the header's version as one number", number,
         strlen(number));

  /* How a text is split. */
  static const Text texts[] = {
      {"", 0, 0, "the empty text"},
      {" \t\n\v\f\r", 0, 0, "the six separators alone"},
      {"1 2\t3\n4\v5\f6\r7", 0, 7, "each of the six separates"},
      {"\r\n0.50\r\n\r\n12\r\n", 0, 2, "line ends of two bytes"},
      {"exit 5 exit", 0, 3, "exit is a token like any other"},
      {"12 0.50\0 7 8", 12, 2, "a NUL ends the text"},
      {"12 0.50\0", 8, 2, "a NUL right after a token ends it"},
      {"\0 5", 3, 0, "a NUL first"},
      {"1\xc2\xa0"
       "2 3",
       0, 2, "a no-break space is no separator"},
  };
  for (size_t i = 0; i < COUNT_OF(texts); ++i) {
    const size_t length = texts[i].length ? texts[i].length : strlen(texts[i].text);
    Expected expected = Split(texts[i].text, length);
    EXPECT(expected.tokens == texts[i].tokens, texts[i].why, texts[i].text, length);
    FreeExpected(&expected);
    ExpectText(texts[i].text, length);
  }

  /* More tokens in one piece than a stream hands over at once: each of 1 to 7 figures,
   * one to three separators after it. */
  enum { kManyTokens = 20000 };
  char* many = Allocate(kManyTokens * 10);
  size_t manyLength = 0;
  for (size_t i = 0; i < kManyTokens; ++i) {
    for (size_t figure = 0; figure <= i % 7; ++figure) many[manyLength++] = "1023"[figure % 4];
    for (size_t separator = 0; separator <= i % 3; ++separator) many[manyLength++] = ' ';
  }
  ExpectText(many, manyLength);
  free(many);

  /* A null pointer with length 0 is an empty text. */
  EXPECT(velmora_count(NULL, 0) == 0, "velmora_count of null", "", 0);
  velmora_count_each(NULL, NULL, 0, NULL);
  EXPECT(velmora_explain(NULL, 0, NULL) == 0, "velmora_explain of null", "", 0);
  EXPECT(velmora_count_text(NULL, 0, NULL, 0) == 0, "velmora_count_text of null", "", 0);
  Handed handed;
  velmora_stream* stream = Create(&handed, 1);
  EXPECT(velmora_stream_feed(stream, NULL, 0) == 0, "velmora_stream_feed of null", "", 0);
  EXPECT(velmora_stream_feed(stream, "7", 1) == 1, "a feed after a null one", "7", 1);
  EXPECT(velmora_stream_feed(stream, NULL, 0) == 0, "velmora_stream_feed of null", "", 0);
  velmora_stream_finish(stream);
  EXPECT(handed.tokens == 1 && handed.counts[0] == 1 && handed.places[0].start == 0 &&
             handed.places[0].end == 1,
         "empty pieces change nothing", "7", 1);
  velmora_stream_free(stream);
  FreeHanded(&handed);
  velmora_stream_free(NULL);
  EXPECT(velmora_stream_create(NULL, &handed, 0) == NULL, "a stream with no function is refused",
         "", 0);
  int32_t unwritten = -1;
  EXPECT(velmora_count_text("1 2.0 3", 7, NULL, 0) == 3 &&
             velmora_count_text("1 2.0 3", 7, &unwritten, 0) == 3 && unwritten == -1,
         "velmora_count_text with no room only counts the tokens", "1 2.0 3", 7);

  /* After the end, a stream takes nothing and hands nothing over; finishing it again
   * hands nothing over either. */
  stream = Create(&handed, 0);
  EXPECT(velmora_stream_feed(stream, "12 5\0 6", 7) == 4, "a feed stops at a NUL", "12 5", 4);
  EXPECT(handed.tokens == 2, "the token before a NUL is handed over at once", "12 5", 4);
  EXPECT(velmora_stream_feed(stream, "1 2 3", 5) == 0, "a feed after a NUL takes nothing", "1 2 3",
         5);
  velmora_stream_finish(stream);
  velmora_stream_finish(stream);
  EXPECT(handed.tokens == 2, "nothing more after a NUL", "12 5", 4);
  velmora_stream_free(stream);
  FreeHanded(&handed);

  stream = Create(&handed, 0);
  velmora_stream_feed(stream, "1 2", 3);
  velmora_stream_finish(stream);
  EXPECT(velmora_stream_feed(stream, "3 4 ", 4) == 0, "a feed after the end takes nothing", "3 4 ",
         4);
  velmora_stream_finish(stream);
  EXPECT(handed.tokens == 2, "nothing more after the end", "1 2", 3);
  velmora_stream_free(stream);
  FreeHanded(&handed);

  /* Two streams at once keep apart: each token of one runs across pieces while the
   * other is fed. */
  Handed first, second;
  velmora_stream* one = Create(&first, 1);
  velmora_stream* other = Create(&second, 1);
  const char *a[] = {"0.00", "50 12", "00"}, *b[] = {"1.", "0 000", "7"};
  for (size_t i = 0; i < 3; ++i) {
    velmora_stream_feed(one, a[i], strlen(a[i]));
    velmora_stream_feed(other, b[i], strlen(b[i]));
  }
  velmora_stream_finish(one);
  velmora_stream_finish(other);
  EXPECT(first.tokens == 2 && first.counts[0] == 2 && first.counts[1] == 2 &&
             first.places[1].start == 7 && first.places[1].end == 11,
         "a stream counts its own text", "0.0050 1200", 11);
  EXPECT(second.tokens == 2 && second.counts[0] == 2 && second.counts[1] == 1 &&
             second.places[1].start == 4 && second.places[1].end == 8,
         "a stream counts its own text", "1.0 0007", 8);
  velmora_stream_free(one);
  velmora_stream_free(other);
  FreeHanded(&first);
  FreeHanded(&second);
}

/* --- random texts */

static uint64_t seed, state;

/* splitmix64: a small seeded generator, so that a failure can be run again. */
static uint64_t Random(void) {
  uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

static size_t Below(size_t n) { return (size_t)(Random() % n); }

/* Tokens are made mostly of zeros and points, as the rules turn on them, then of other
 * figures and bytes of characters of several bytes; runs of separators between them. */
static size_t RandomText(char* text, size_t room) {
  static const char figures[] = "0000..159-e\xc3\xa9\xff";
  static const char separators[] = "  \n\t\r\v\f";
  size_t length = 0;
  const size_t tokens = Below(40);
  for (size_t token = 0; token <= tokens; ++token) {
    const size_t run = Below(20) == 0 ? 60 + Below(100) : Below(4);
    for (size_t i = 0; i < run && length < room; ++i) text[length++] = separators[Below(7)];
    if (token == tokens) break;
    const size_t kind = Below(100);
    const size_t size = kind < 70 ? 1 + Below(8) : kind < 97 ? 1 + Below(200) : 1 + Below(5000);
    const char one = Below(5) == 0 ? figures[Below(sizeof figures - 1)] : 0;
    for (size_t i = 0; i < size && length < room; ++i) {
      text[length++] = one ? one : figures[Below(sizeof figures - 1)];
    }
  }
  if (length > 0 && Below(20) == 0) text[Below(length)] = '\0';
  return length;
}

static void CheckRandomTexts(void) {
  printf("random texts from seed %" PRIu64 "\n", seed);
  state = seed;
  const size_t room = 40 * 5200 + 41 * 160;
  char* text = Allocate(room);
  size_t* cuts = Allocate(room * sizeof(size_t));
  for (int round = 0; round < 2000 && failures == 0; ++round) {
    const size_t length = RandomText(text, room);
    Expected expected = Split(text, length);
    ExpectCountText(text, length, &expected);
    for (size_t i = 0; i < expected.tokens; ++i) {
      const velmora_place place = expected.places[i];
      EXPECT(velmora_count(text + place.start, place.end - place.start) == expected.counts[i],
             "velmora_count counts a token as the plain count", text, length);
    }
    /* Pieces of no bytes, of a few, of a few stretches, and now and then a long one. */
    for (int withPlaces = 0; withPlaces <= 1; ++withPlaces) {
      size_t cutCount = 0;
      for (size_t at = 0; at < length;) {
        const size_t kind = Below(10);
        at += kind == 0 ? 0 : kind < 6 ? Below(9) : kind < 9 ? Below(300) : Below(20000);
        if (at < length) cuts[cutCount++] = at;
      }
      ExpectStream(text, length, cuts, cutCount, &expected, withPlaces);
    }
    FreeExpected(&expected);
  }
  free(text);
  free(cuts);
}

/* --- a token longer than a count can say */

static void CheckLongToken(void) {
  /* "1", then more zeros than INT32_MAX, then a point: every byte but the point counts,
   * and the count stops at INT32_MAX. Then a token after it. */
  const uint64_t zeros = ((uint64_t)1 << 31) + 10;
  const size_t pieceSize = (size_t)1 << 20;
  char* piece = Allocate(pieceSize);
  memset(piece, '0', pieceSize);
  Handed handed;
  velmora_stream* stream = Create(&handed, 1);
  velmora_stream_feed(stream, "1", 1);
  for (uint64_t fed = 0; fed < zeros;) {
    const size_t size = zeros - fed < pieceSize ? (size_t)(zeros - fed) : pieceSize;
    EXPECT(velmora_stream_feed(stream, piece, size) == size, "a feed takes every byte", piece,
           size);
    fed += size;
  }
  velmora_stream_feed(stream, ". 05", 4);
  velmora_stream_finish(stream);
  const uint64_t length = 1 + zeros + 1;
  EXPECT(handed.tokens == 2, "a token of more than INT32_MAX bytes is one token", "1000...", 7);
  if (handed.tokens == 2) {
    EXPECT(handed.counts[0] == INT32_MAX, "its count stops at INT32_MAX", "1000...", 7);
    EXPECT(handed.places[0].start == 0 && handed.places[0].end == length, "its place, past 32 bits",
           "1000...", 7);
    EXPECT(handed.counts[1] == 1 && handed.places[1].start == length + 1 &&
               handed.places[1].end == length + 3,
           "the token after it", "05", 2);
  }
  velmora_stream_free(stream);
  FreeHanded(&handed);
  free(piece);
}

/* --- numbers */

typedef struct {
  const char* number;
  int64_t figures;
  unsigned flags;
  const char* rounded; /* or NULL, for the error */
  int64_t error;
  const char* why;
} Rounding;

static void CheckNumbers(void) {
  static const Rounding roundings[] = {
      {"0.004567", 2, 0, "0.0046", 0, "p < 0: 0, a point, the digits down to 10^p"},
      {"2.5", 3, 0, "2.50", 0, "p < 0: a zero added"},
      {"0.0995", 2, 0, "0.10", 0, "a carry into a new digit in the fraction"},
      {"1234", 4, 0, "1234", 0, "p = 0: the digits"},
      {"9.99", 2, 0, "10.", 0, "p = 0, dN a zero: a point after it"},
      {"1000", 4, 0, "1000.", 0, "p = 0, dN a zero: a point after it"},
      {"1234", 2, 0, "1200", 0, "p > 0: the digits, then p zeros"},
      {"1204", 3, 0, "1.20e3", 0, "p > 0, dN a zero: scientific with e"},
      {"999", 2, 0, "1.0e3", 0, "a carry into a new digit above the ones"},
      {"12.34e5", 2, 0, "1.2e6", 0, "an exponent: scientific"},
      {"4.567E-3", 2, 0, "4.6E-3", 0, "the letter as typed"},
      {"5e3", 1, 0, "5e3", 0, "one figure: no point"},
      {"+7", 2, 0, "+7.0", 0, "the sign as typed"},
      {"-0.004567", 2, 0, "-0.0046", 0, "the sign as typed"},
      {"007.5", 1, 0, "8", 0, "no leading zeros"},
      {".5", 2, 0, "0.50", 0, "a zero before the point"},
      {"-0.00", 4, 0, "-0.00", 0, "a zero comes back unchanged"},
      {"2.5", 1, 0, "3", 0, "a tie away from zero"},
      {"2.5", 1, VELMORA_TIES_TO_EVEN, "2", 0, "a tie to even"},
      {"1,5", 2, 0, NULL, VELMORA_NOT_A_NUMBER, "a comma"},
      {"", 2, 0, NULL, VELMORA_NOT_A_NUMBER, "the empty text"},
      {"1.5", 0, 0, NULL, VELMORA_BAD_FIGURES, "no figures"},
      {"9.9e999999999999999999", 1, 0, NULL, VELMORA_OUT_OF_RANGE, "a carry past the largest"},
      {"1e1000000000000000000", 1, 0, NULL, VELMORA_OUT_OF_RANGE, "19 digits of exponent"},
  };
  for (size_t i = 0; i < COUNT_OF(roundings); ++i) {
    const Rounding* row = &roundings[i];
    char room[32];
    memset(room, '#', sizeof room);
    const int64_t length = velmora_round(row->number, strlen(row->number), row->figures, row->flags,
                                         room, sizeof room);
    if (row->rounded == NULL) {
      EXPECT(length == row->error && room[0] == '#', row->why, row->number, strlen(row->number));
      continue;
    }
    const size_t size = strlen(row->rounded);
    EXPECT(length == (int64_t)size && memcmp(room, row->rounded, size) == 0 && room[size] == '#',
           row->why, row->number, strlen(row->number));
    EXPECT(velmora_count_number(row->number, strlen(row->number)) == 0 ||
               velmora_count_number(room, size) == row->figures,
           "its figures are those asked for", room, size);
  }

  /* The room: the length needed, and no byte past the capacity. */
  char room[8] = "#######";
  EXPECT(velmora_round("0.0995", 6, 2, 0, NULL, 0) == 4, "asked with no room", "0.0995", 6);
  EXPECT(velmora_round("0.0995", 6, 2, 0, room, 2) == 4 && memcmp(room, "0.##", 4) == 0,
         "cut at the capacity", room, 4);

  static const struct {
    const char* number;
    int32_t figures;
  } figures[] = {{"-1.20E-3", 3},
                 {"+007.50", 3},
                 {"1200", 2},
                 {"1200.", 4},
                 {"0.0050", 2},
                 {"0.000", 0},
                 {"1.2.3", VELMORA_NOT_A_NUMBER}};
  for (size_t i = 0; i < COUNT_OF(figures); ++i) {
    EXPECT(velmora_count_number(figures[i].number, strlen(figures[i].number)) == figures[i].figures,
           "a number's figures", figures[i].number, strlen(figures[i].number));
  }
  EXPECT(velmora_count_number(NULL, 0) == VELMORA_NOT_A_NUMBER, "null is no number", "", 0);

  /* A column at once: the texts one after another, each one's length or error. */
  const char* const cells[] = {"1234", "x", "999", NULL};
  const size_t lengths[] = {4, 1, 3, 0};
  int64_t results[4];
  char column[16];
  memset(column, '#', sizeof column);
  EXPECT(velmora_round_each(cells, lengths, 4, 2, 0, column, sizeof column, results) == 9 &&
             memcmp(column, "12001.0e3#", 10) == 0,
         "a column's texts one after another", column, 10);
  EXPECT(results[0] == 4 && results[1] == VELMORA_NOT_A_NUMBER && results[2] == 5 &&
             results[3] == VELMORA_NOT_A_NUMBER,
         "each cell's length or error", "1234 x 999", 10);
  EXPECT(velmora_round_each(cells, lengths, 4, 0, 0, column, sizeof column, results) ==
             VELMORA_BAD_FIGURES,
         "figures below 1 for a column", "", 0);
  velmora_rounding how;
  EXPECT(velmora_explain_round("9.99", 4, 2, 0, &how) == 3 && how.first == 0 && how.decider == 3 &&
             how.carried == 2 && how.outcome == VELMORA_NEW_DIGIT &&
             how.form == VELMORA_WRITTEN_POINT && how.place == 0,
         "how a rounding went", "9.99", 4);
  EXPECT(velmora_explain_round("x", 1, 2, 0, &how) == VELMORA_NOT_A_NUMBER, "no explanation", "x",
         1);
  int32_t own[4] = {7, 7, 7, 7};
  velmora_count_number_each(cells, lengths, 4, own);
  EXPECT(own[0] == 4 && own[1] == VELMORA_NOT_A_NUMBER && own[2] == 3 &&
             own[3] == VELMORA_NOT_A_NUMBER,
         "each cell's figures, or not a number", "1234 x 999", 10);
  velmora_count_number_each(NULL, NULL, 0, NULL);
}

/* --- calculating */

typedef struct {
  const char* expression;
  unsigned flags;
  const char* answer; /* or NULL, for the error */
  int64_t error;
  size_t fault;
  const char* why;
} Calculation;

static void CheckCalculating(void) {
  static const Calculation calculations[] = {
      {"2.5 * 3.42", 0, "8.6", 0, 0, "a product: the fewest figures"},
      {"12.11 + 18.0 + 1.013", 0, "31.1", 0, 0, "a sum: the place furthest left"},
      {"(12.11 + 0.3) * 2.0", 0, "25", 0, 0, "a sum's figures on its exact value"},
      {"100 / 3", 0, "30", 0, 0, "a quotient"},
      {"4.0e3 * 2.00", 0, "8.0e3", 0, 0, "scientific"},
      {"\xe2\x88\x92"
       "2.5 \xc3\x97 3.42",
       0, "-8.6", 0, 0, "as a person types it"},
      {"2.5 * 1", VELMORA_TIES_TO_EVEN, "2", 0, 0, "a tie to even"},
      {"1.50 - 1.50", 0, "0.00", 0, 0, "a zero to its place"},
      {"2 + * 3", 0, NULL, VELMORA_MALFORMED, 4, "two operators"},
      {"(2 + 3", 0, NULL, VELMORA_MALFORMED, 6, "ends too soon"},
      {"1 / 0.0", 0, NULL, VELMORA_DIVISION_BY_ZERO, 2, "by a zero"},
      {"1e999999999 + 1", 0, NULL, VELMORA_TOO_LARGE, 12, "a billion digits"},
      {"9.5e999999999999999999 * 1", 0, NULL, VELMORA_OUT_OF_RANGE, 23, "past the largest"},
  };
  for (size_t i = 0; i < COUNT_OF(calculations); ++i) {
    const Calculation* row = &calculations[i];
    const size_t length = strlen(row->expression);
    char answer[16];
    memset(answer, '#', sizeof answer);
    size_t fault = 99;
    const int64_t result =
        velmora_calculate(row->expression, length, row->flags, answer, sizeof answer, &fault);
    if (row->answer == NULL) {
      EXPECT(result == row->error && fault == row->fault && answer[0] == '#', row->why,
             row->expression, length);
      continue;
    }
    const size_t size = strlen(row->answer);
    EXPECT(result == (int64_t)size && memcmp(answer, row->answer, size) == 0 &&
               answer[size] == '#' && fault == length,
           row->why, row->expression, length);
  }
  EXPECT(velmora_calculate("2.5 * 3.42", 10, 0, NULL, 0, NULL) == 3, "asked with no room",
         "2.5 * 3.42", 10);

  /* The record's fields where the header says they lie. */
  EXPECT(sizeof(velmora_step) == 184 && offsetof(velmora_step, figures) == 8 &&
             offsetof(velmora_step, symbol) == 24 && offsetof(velmora_step, left) == 40 &&
             offsetof(velmora_step, right) == 96 && offsetof(velmora_step, exact) == 152 &&
             offsetof(velmora_step, rounded) == 168 && sizeof(velmora_operand) == 56 &&
             offsetof(velmora_operand, step) == 32 && offsetof(velmora_operand, place) == 48,
         "the steps' layout", "", 0);

  /* The steps walked: each said in words from its fields and texts. */
  const char* expression = "(12.11 + 0.3) * 2.0";
  velmora_steps* steps = velmora_steps_create(expression, strlen(expression), 0);
  EXPECT(steps != NULL, "steps made", expression, strlen(expression));
  if (steps == NULL) return;
  size_t length, count, fault;
  const char* text = velmora_steps_text(steps, &length);
  const velmora_step* list = velmora_steps_list(steps, &count);
  char said[256] = "";
  for (size_t i = 0; i < count; ++i) {
    const velmora_step* step = &list[i];
    const velmora_operand* decider = step->decided_by == VELMORA_RIGHT ? &step->right : &step->left;
    char line[128];
    snprintf(line, sizeof line, "%.*s %.*s %.*s = %.*s: %" PRId64 " %s (%.*s) -> %.*s; ",
             (int)(step->left.text.end - step->left.text.start), text + step->left.text.start,
             (int)(step->symbol.end - step->symbol.start), expression + step->symbol.start,
             (int)(step->right.text.end - step->right.text.start), text + step->right.text.start,
             (int)(step->exact.end - step->exact.start), text + step->exact.start,
             step->operation >= VELMORA_MULTIPLY ? step->figures : step->place,
             step->operation >= VELMORA_MULTIPLY ? "figures" : "place",
             (int)(decider->text.end - decider->text.start), text + decider->text.start,
             (int)(step->rounded.end - step->rounded.start), text + step->rounded.start);
    strncat(said, line, sizeof said - strlen(said) - 1);
  }
  const char* expected =
      "12.11 + 0.3 = 12.41: -1 place (0.3) -> 12.4; 12.41 * 2.0 = 24.82: 2 figures (2.0) -> 25; ";
  EXPECT(strcmp(said, expected) == 0, "the steps in words", said, strlen(said));
  EXPECT(velmora_steps_answer(steps, &fault) == 2 && memcmp(text, "25", 2) == 0 &&
             fault == strlen(expression) && list[1].left.step == 0 && list[0].left.step == -1,
         "the answer first in the text, and where each operand comes from", text, length);
  velmora_steps_free(steps);
  velmora_steps_free(NULL);
}

/* --- several threads at once, from the first call */

enum { kThreads = 8 };

static pthread_barrier_t barrier;
static char threadText[4096];
static size_t threadLength;
static Expected threadExpected;

static void* CountAtOnce(void* unused) {
  (void)unused;
  int32_t counts[sizeof threadText];
  pthread_barrier_wait(&barrier);
  for (int round = 0; round < 50; ++round) {
    const size_t tokens = velmora_count_text(threadText, threadLength, counts, sizeof threadText);
    EXPECT(tokens == threadExpected.tokens &&
               memcmp(counts, threadExpected.counts, tokens * sizeof(int32_t)) == 0,
           "velmora_count_text from several threads at once", threadText, threadLength);
    const size_t cuts[] = {(size_t)round, threadLength / 2};
    ExpectStream(threadText, threadLength, cuts, 2, &threadExpected, round % 2);
  }
  return NULL;
}

static void CheckThreads(void) {
  /* Nothing is asked of the library before the threads start: they make its first
   * calls, all at once. */
  state = 1;
  do {
    threadLength = RandomText(threadText, sizeof threadText);
  } while (memchr(threadText, '\0', threadLength) != NULL || threadLength < 100);
  threadExpected = Split(threadText, threadLength);
  pthread_t threads[kThreads];
  pthread_barrier_init(&barrier, NULL, kThreads);
  for (int i = 0; i < kThreads; ++i) pthread_create(&threads[i], NULL, CountAtOnce, NULL);
  for (int i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
  pthread_barrier_destroy(&barrier);
  FreeExpected(&threadExpected);
}

static const struct {
  const char* name;
  void (*check)(void);
  int byDefault;
} kGroups[] = {
    {"tables", CheckTables, 1},           {"interface", CheckInterface, 1},
    {"random", CheckRandomTexts, 1},      {"long", CheckLongToken, 0},
    {"threads", CheckThreads, 0},         {"numbers", CheckNumbers, 1},
    {"calculating", CheckCalculating, 1},
};

int main(int argc, char** argv) {
  seed = argc > 2 ? strtoull(argv[2], NULL, 10) : (uint64_t)time(NULL);
  int ran = 0;
  for (size_t i = 0; i < COUNT_OF(kGroups); ++i) {
    if (argc > 1 ? strcmp(argv[1], kGroups[i].name) == 0 : kGroups[i].byDefault) {
      kGroups[i].check();
      ran = 1;
    }
  }
  if (!ran) {
    fprintf(stderr, "no group %s\n", argv[1]);
    return 2;
  }
  if (failures > 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
