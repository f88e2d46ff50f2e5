// The counter's answers to a text, read out of its memory: the one way the page (and its
// tests) reach the counter. Added to the module the compiler makes; HEAPU8 and HEAPU32
// are its views of the counter's memory, new whenever the memory grows.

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
