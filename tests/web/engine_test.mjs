// The page's counter in WebAssembly, reached as the page reaches it (answerText, explain),
// against the plain count (CountSignificantFigures) on random texts whose tokens cross the
// 64-byte stretches: each token's place, its count, its marks, and the reasons given for
// them.
//
// Usage: node engine_test.mjs ENGINE.js PLAIN_COUNT.js [SEED]   (the same seed each run
// unless another is given, so that a failure can be run again)

import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";

const require = createRequire(import.meta.url);
const [enginePath, plainPath, seedArgument] = process.argv.slice(2);
const engine = await require(path.resolve(enginePath))();
const plain = await require(path.resolve(plainPath))();

function plainCount(bytes) {
  const at = plain._malloc(Math.max(bytes.length, 1));
  plain.HEAPU8.set(bytes, at);
  const count = plain._PlainCount(at, bytes.length);
  plain._free(at);
  return count;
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

function assertAnswers(text, places) {
  const answers = engine.answerText(text);
  const { bytes } = answers;
  assert.equal(answers.answered, bytes.length);
  assert.deepEqual(Array.from(answers.starts), places.map(([start]) => start), "token starts");
  assert.deepEqual(Array.from(answers.ends), places.map(([, end]) => end), "token ends");
  let tokenAt = 0;
  for (let at = 0; at < bytes.length; ++at) {
    while (tokenAt < places.length && places[tokenAt][1] <= at) ++tokenAt;
    const inAToken = tokenAt < places.length && places[tokenAt][0] <= at;
    if (!inAToken) assert.ok(!answers.isSignificant(at), `byte ${at} lies between tokens`);
  }
  places.forEach(([start, end], token) => {
    const expected = plainCount(bytes.subarray(start, end));
    assert.equal(answers.counts[token], expected, `token ${token}, bytes ${start} to ${end}`);
    let marked = 0;
    for (let at = start; at < end; ++at) marked += answers.isSignificant(at) ? 1 : 0;
    assert.equal(marked, expected, `marks of token ${token}, bytes ${start} to ${end}`);
    // Its explanation gives the same count, and a reason that counts for each byte marked.
    const { count, reasons } = engine.explain(bytes.subarray(start, end));
    assert.equal(count, expected, `explained count of token ${token}`);
    assert.deepEqual(reasons.map((reason) => engine.reasonCounts[reason]),
                     Array.from(bytes.subarray(start, end), (_, i) => answers.isSignificant(start + i)),
                     `reasons of token ${token}, bytes ${start} to ${end}`);
  });
  return answers;
}

function comparable(answers) {
  const marks = [];
  for (let at = 0; at < answers.answered; ++at) marks.push(answers.isSignificant(at));
  return [Array.from(answers.starts), Array.from(answers.ends), Array.from(answers.counts), marks];
}

try {
  for (let round = 0; round < 3000; ++round) {
    const { text, places } = randomText();
    assertAnswers(text, places);
    // A NUL byte ends the text as it ends the program's input: what comes before it is
    // answered as if the text stopped there, and nothing after it.
    if (text.length > 0 && round % 10 === 0) {
      const cut = below(text.length + 1);
      const before = text.slice(0, cut).replace(/[\ud800-\udbff]$/, "");
      const withNul = engine.answerText(`${before}\u0000${text.slice(before.length)}`);
      assert.equal(withNul.answered, encoder.encode(before).length);
      assert.deepEqual(comparable(withNul), comparable(engine.answerText(before)));
    }
  }

  // A text large enough that the counter's memory grows while it is answered, and the
  // answers are read through its new views; then a small one after it.
  const large = "0.0050 1200. ".repeat(2_000_000);
  const answers = engine.answerText(large);
  assert.equal(answers.counts.length, 4_000_000);
  assert.ok(answers.counts.every((count, token) => count === (token % 2 === 0 ? 2 : 4)));
  assert.deepEqual(Array.from(engine.answerText(" 2.50").counts), [3]);
} catch (error) {
  console.error(error);
  console.error(`Failed with seed ${seed} (give it as the last argument to run again)`);
  process.exit(1);
}
console.log(`Every answer agrees with the plain count (seed ${seed})`);
