// The JavaScript module the page is made with, called as the page calls it (explainAll on
// a text's UTF-8 bytes), against the plain rules (ExplainSignificantFigures) on random texts
// whose tokens cross the 64-byte stretches and the module's pieces: each token's place, its
// count, the reason of every byte, and where a NUL byte ends the text.
//
// Usage: node engine_test.mjs MODULE.mjs PLAIN_COUNT.js [SEED]   (the same seed each run
// unless another is given, so that a failure can be run again)

import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const require = createRequire(import.meta.url);
const [modulePath, plainPath, seedArgument] = process.argv.slice(2);
const { explainAll, isSignificant } = await import(pathToFileURL(path.resolve(modulePath)));
const plain = await require(path.resolve(plainPath))();

// The plain rules' count of a token and the reason of each of its bytes.
function plainExplain(bytes) {
  const at = plain._malloc(2 * bytes.length + 1);
  plain.HEAPU8.set(bytes, at);
  const count = plain._PlainExplain(at, bytes.length, at + bytes.length);
  const reasons = plain.HEAPU8.slice(at + bytes.length, at + 2 * bytes.length);
  plain._free(at);
  return { count, reasons };
}

// A small seeded generator, so that a failure can be run again.
const seed = seedArgument === undefined ? 20261216 : Number(seedArgument);
let state = seed;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
}
const below = (n) => Math.floor(random() * n);
const pick = (items) => items[below(items.length)];

const encoder = new TextEncoder();
// What tokens are made of: zeros and points most, as the rules turn on them; other
// figures; and characters of two, three and four bytes, one of them a space to people
// but not to the program.
const figures =
    ["0", "0", "0", "0", ".", ".", "1", "5", "9", "-", "e", "é", "€", "😀", "\u00a0"];
const separators = [" ", " ", "\n", "\t", "\r", "\v", "\f"];

function randomTokenLength() {
  const kind = random();
  if (kind < 0.7) return 1 + below(8);
  if (kind < 0.97) return 1 + below(200);
  return 1 + below(3000);
}

// A text, with the place in its bytes of each of its tokens.
function randomText() {
  const pieces = [];
  const places = [];
  let size = 0;
  const add = (piece) => {
    pieces.push(piece);
    size += encoder.encode(piece).length;
  };
  const separate = () => {
    const run = random() < 0.05 ? 64 + below(100) : 1 + below(3);
    for (let i = 0; i < run; ++i) add(pick(separators));
  };
  if (random() < 0.3) separate();
  const tokens = below(40);
  for (let token = 0; token < tokens; ++token) {
    if (token > 0) separate();
    const start = size;
    const length = randomTokenLength();
    // Long runs of one figure too: a stretch of zeros, or of points.
    const run = random() < 0.2 ? pick(figures) : null;
    for (let i = 0; i < length; ++i) add(run ?? pick(figures));
    places.push([start, size]);
  }
  if (random() < 0.3) separate();
  return { text: pieces.join(""), places };
}

// The answers to `bytes`, whose tokens lie at `places`, checked against the plain rules:
// every place and count, and every byte's reason (none between tokens).
function assertAnswers(bytes, places) {
  const answers = explainAll(bytes);
  assert.equal(answers.taken, bytes.length);
  assert.deepEqual(Array.from(answers.starts), places.map(([start]) => start), "token starts");
  assert.deepEqual(Array.from(answers.ends), places.map(([, end]) => end), "token ends");
  const expected = new Uint8Array(bytes.length);
  places.forEach(([start, end], token) => {
    const { count, reasons } = plainExplain(bytes.subarray(start, end));
    assert.equal(answers.counts[token], count, `token ${token}, bytes ${start} to ${end}`);
    expected.set(reasons, start);
    const marked = answers.reasons.subarray(start, end).filter(isSignificant).length;
    assert.equal(marked, count, `marks of token ${token}, bytes ${start} to ${end}`);
  });
  assert.deepEqual(answers.reasons, expected, "the reason of each byte");
  return answers;
}

const comparable = (answers) =>
  [answers.starts, answers.ends, answers.counts, answers.reasons.subarray(0, answers.taken)]
      .map((items) => Array.from(items));

try {
  for (let round = 0; round < 3000; ++round) {
    const { text, places } = randomText();
    const bytes = encoder.encode(text);
    assertAnswers(bytes, places);
    // A NUL byte ends the text as it ends the program's input: what comes before it is
    // answered as if the text stopped there, and nothing after it.
    if (bytes.length > 0 && round % 10 === 0) {
      const cut = below(bytes.length + 1);
      const withNul = new Uint8Array(bytes.length + 1);
      withNul.set(bytes.subarray(0, cut));
      withNul.set(bytes.subarray(cut), cut + 1);
      const answers = explainAll(withNul);
      assert.equal(answers.taken, cut);
      assert.deepEqual(comparable(answers), comparable(explainAll(bytes.subarray(0, cut))));
      assert.ok(answers.reasons.subarray(cut).every((reason) => reason === 0), "after the NUL byte");
    }
  }

  // A text of many pieces (a mebibyte each), with tokens long and short across their ends;
  // then a small one after it.
  const tokens = [];
  for (let size = 0; size < 3.5 * 2 ** 20;) {
    const long = random() < 0.001;
    const token = long ? "0.00".repeat(1 + below(40_000)) + "1200" : pick(["0.0050", "1200.", "7"]);
    tokens.push(token);
    size += token.length + 1;
  }
  const large = tokens.join(" ");
  let start = 0;
  assertAnswers(encoder.encode(large), tokens.map((token) => [start, (start += token.length + 1) - 1]));
  assertAnswers(encoder.encode(" 2.50"), [[1, 5]]);
} catch (error) {
  console.error(error);
  console.error(`Failed with seed ${seed} (give it as the last argument to run again)`);
  process.exit(1);
}
console.log(`Every answer agrees with the plain rules (seed ${seed})`);
