// The counter's answers to a text, and its reasons for a token's count, read out of its
// memory: the one way the page (and its tests) reach the counter. The page needs these
// and nothing else of the module: answerText, explain and reasonCounts. Added to the
// module the compiler makes; HEAPU8 and HEAPU32 are its views of the counter's memory,
// new whenever the memory grows.

/**
 * Answers every token of `text` as the program answers its input, the text taken in
 * UTF-8 as the program reads it. Returns the bytes; `answered`, how many of them were
 * answered (all, or those before a NUL byte, where the program stops); and for each
 * token its first byte (`starts`), one past its last (`ends`) and its count (`counts`).
 * `isSignificant(at)` says whether the byte at `at` is a significant figure.
 */
Module["answerText"] = function (text) {
  const bytes = new TextEncoder().encode(text);
  // The room first: making it may grow the memory, and with it make new views.
  const room = Module["_TextRoom"](bytes.length);
  HEAPU8.set(bytes, room);
  const at = Module["_AnswerText"](bytes.length) >> 2;
  const [answered, tokens, stretches, starts, ends, counts, significant] =
      HEAPU32.slice(at, at + 7);
  const words = (pointer, length) => HEAPU32.slice(pointer >> 2, (pointer >> 2) + length);
  const marks = words(significant, 2 * stretches);  // each 64-bit word as two, low first
  return {
    bytes,
    answered,
    starts: words(starts, tokens),
    ends: words(ends, tokens),
    counts: new Int32Array(words(counts, tokens).buffer),
    isSignificant: (byte) => (marks[byte >>> 5] >>> (byte & 31) & 1) === 1,
  };
};

// The engine's reasons (enum velmora_reason), by their values, and whether a byte with
// each counts.
const reasonNames =
    [null, "digit", "other", "leadingZero", "zeroAfterPoint", "trailingZero", "point"];
Module["reasonCounts"] = {
  digit: true,            // a digit, zeros between or after figures too
  other: true,            // any other byte, counted as typed: a sign, a letter, a second point
  leadingZero: false,     // a zero before the first figure
  zeroAfterPoint: false,  // a zero after the point and before the first figure, the part
                          // before the point empty or zero
  trailingZero: false,    // a trailing zero of a whole number
  point: false,           // the first point
};

/**
 * Why each byte of one token counts or not, as the engine's rules say. `token` is its
 * bytes in UTF-8 (a Uint8Array) or a string. Returns its `count` and, for each byte, the
 * name of its reason (`reasons`, a key of `reasonCounts`).
 */
Module["explain"] = function (token) {
  const bytes = typeof token === "string" ? new TextEncoder().encode(token) : token;
  const room = Module["_TokenRoom"](bytes.length);
  HEAPU8.set(bytes, room);
  const at = Module["_ExplainToken"](bytes.length) >> 2;
  const [count, reasons] = HEAPU32.slice(at, at + 2);
  return {
    count: count | 0,
    reasons: Array.from(HEAPU8.subarray(reasons, reasons + bytes.length),
                        (reason) => reasonNames[reason]),
  };
};
