// The velmora package as installed from its tarball, against the console program and the
// plain count: every answer must be the program's, byte for byte.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import * as velmora from "velmora";
import { Reason, count, countAll, countNumber, explain, explainAll, explainRound, isSignificant, places,
         round, roundEach } from "velmora";

import { plainExplain, plainRound, programCounts, randomFrom, roundingTable, source, table } from "./oracle.mjs";

const encoder = new TextEncoder();
const separators = [" ", "\t", "\n", "\v", "\f", "\r"];
const join = (tokens, separator) => tokens.join(separator);
// explain's names as the engine's numbers.
const codesOf = (token) => explain(token).map((name) => Reason[name]);

// explainAll's answers to `text` (with no NUL byte), against places() and explain() of each
// of its tokens, which the tests check against the program and the plain rules: the same
// places and counts, each token's reasons at its place and none between, all of it taken.
function assertExplainedAll(text) {
  const all = explainAll(text);
  const found = places(text);
  assert.deepEqual([all.starts, all.ends, all.counts], [found.starts, found.ends, found.counts]);
  const expected = new Uint8Array(text.length);
  for (let i = 0; i < found.starts.length; ++i) {
    expected.set(codesOf(text.slice(found.starts[i], found.ends[i])), found.starts[i]);
  }
  assert.deepEqual(all.reasons, expected);
  assert.equal(all.taken, text.length);
}

test("installed from the tarball, named by the release", () => {
  const installed = path.join(process.cwd(), "node_modules", "velmora");
  const manifest = JSON.parse(readFileSync(path.join(installed, "package.json"), "utf8"));
  const release = readFileSync(path.join(source, "CMakeLists.txt"), "utf8");
  const number = release.match(/project\(Velmora VERSION ([0-9.]+)/)[1];
  const word = release.match(/set\(VELMORA_PRERELEASE *([A-Za-z0-9]*)\)/)[1];
  assert.equal(manifest.version, word ? `${number}-${word}` : number);
  assert.equal(path.basename(process.env.VELMORA_TARBALL), `velmora-${manifest.version}.tgz`);
  assert.equal(velmora.version, word ? `${number} ${word[0].toUpperCase()}${word.slice(1)}` : number);
  assert.deepEqual(manifest.dependencies ?? {}, {});
  // One module and its declarations, which name everything it exports.
  const declarations = readFileSync(path.join(installed, "velmora.d.ts"), "utf8");
  const declared = [...declarations.matchAll(/^export declare (?:const|function) (\w+)/gm)]
      .map((match) => match[1]);
  assert.deepEqual(declared.sort(), Object.keys(velmora).sort());
});

for (const [rule, tokens] of Object.entries(table)) {
  test(`counting table: ${rule}`, () => {
    const bytes = tokens.map((token) => encoder.encode(token));
    const expected = programCounts(join(tokens, "\n") + "\n");
    assert.deepEqual(tokens.map(count), expected);
    assert.deepEqual(bytes.map(count), expected);
    assert.deepEqual(Array.from(countAll(join(tokens, " "))), expected);
    assert.deepEqual(Array.from(countAll(encoder.encode(join(tokens, "\t")))), expected);
    assertExplainedAll(join(tokens, " "));
    assertExplainedAll(encoder.encode(join(tokens, "\n")));
    tokens.forEach((token, i) => {
      // Why each byte counts, as the plain rules say; a string's units as their first byte.
      const plain = plainExplain(bytes[i]);
      assert.deepEqual(codesOf(bytes[i]), plain.reasons, token);
      const reasons = codesOf(token);
      assert.equal(reasons.length, token.length);
      let byte = 0;
      let significantBytes = 0;
      for (let unit = 0; unit < token.length; ++unit) {
        const codePoint = token.codePointAt(unit);
        const size = encoder.encode(String.fromCodePoint(codePoint)).length;
        assert.equal(reasons[unit], plain.reasons[byte], `${token}, unit ${unit}`);
        if (isSignificant(reasons[unit])) significantBytes += size;
        if (codePoint > 0xffff) assert.equal(reasons[++unit], plain.reasons[byte]);
        byte += size;
      }
      assert.equal(significantBytes, plain.count, token);
    });
  });
}

// What tokens are made of: zeros and points most, as the rules turn on them, other
// figures, and characters of two, three and four bytes, one of them a space to people but
// not to the program.
const figures = [..."0000..159-e+é€😀\u00a0\u2003"];

// A text of `tokens` tokens between runs of separators, with each token's place in its
// UTF-16 units.
function randomText({ random, below, pick }, alphabet, tokens) {
  let text = "";
  const placesOf = [];
  for (let token = 0; token < tokens; ++token) {
    if (token > 0 || random() < 0.3) {
      const run = pick([1, 1, 2, 70]);
      for (let i = 0; i < run; ++i) text += pick(separators);
    }
    const length = pick([1, 2, 3, 5, 8, 13, 64, 65, 200, 3000]);
    const repeated = random() < 0.2 ? pick(alphabet) : null;
    const start = text.length;
    for (let i = 0; i < length; ++i) text += repeated ?? pick(alphabet);
    placesOf.push([start, text.length]);
  }
  return { text, placesOf };
}

test("random texts: counts and places, as a string and as bytes", () => {
  for (let seed = 0; seed < 6; ++seed) {
    const generator = randomFrom(seed);
    const { text, placesOf } = randomText(generator, figures, 1 + generator.below(400));
    const bytes = encoder.encode(text);
    const expected = programCounts(bytes);
    const counts = countAll(text);
    assert.ok(counts instanceof Int32Array);
    assert.deepEqual(Array.from(counts), expected, `seed ${seed}`);
    assert.deepEqual(Array.from(countAll(bytes)), expected);
    assert.deepEqual(Array.from(countAll(bytes.buffer)), expected);
    assert.deepEqual(Array.from(countAll(new DataView(bytes.buffer))), expected);
    const inUnits = places(text);
    assert.deepEqual(Array.from(inUnits.starts, (start, i) => [start, inUnits.ends[i]]), placesOf);
    assert.deepEqual(Array.from(inUnits.counts), expected);
    const inBytes = places(bytes);
    assert.deepEqual(
        Array.from(inBytes.starts, (start, i) => bytes.subarray(start, inBytes.ends[i])),
        placesOf.map(([start, end]) => encoder.encode(text.slice(start, end))));
    assertExplainedAll(text);
    assertExplainedAll(bytes);
  }
});

test("random bytes, UTF-8 or not, are counted as bytes", () => {
  for (let seed = 100; seed < 103; ++seed) {
    const generator = randomFrom(seed);
    const alphabet = [];
    for (let byte = 1; byte < 256; ++byte) {
      if (!separators.includes(String.fromCharCode(byte))) alphabet.push(byte);
    }
    const chunks = [];
    const tokens = [];
    for (let token = 0; token < 300; ++token) {
      const length = generator.pick([1, 2, 3, 5, 8, 13, 64, 65, 200]);
      const bytes = Uint8Array.from({ length }, () => generator.pick(alphabet));
      tokens.push(bytes);
      chunks.push(bytes, encoder.encode(generator.pick(separators)));
    }
    const text = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.length, 0));
    chunks.reduce((at, chunk) => (text.set(chunk, at), at + chunk.length), 0);
    assert.deepEqual(Array.from(countAll(text)), programCounts(text), `seed ${seed}`);
    for (const token of tokens) {
      const plain = plainExplain(token);
      assert.equal(count(token), plain.count);
      assert.deepEqual(codesOf(token), plain.reasons);
    }
  }
});

test("a text longer than the pieces it is counted in, tokens across their ends", () => {
  // Pieces of a mebibyte: first more than one of short ASCII tokens, then tokens of every
  // length cross them, in strings of one, two, three and four bytes to a character.
  const generator = randomFrom(7);
  const tokens = [];
  let size = 0;
  while (size < 1.5e6) {
    const token = generator.pick(["1", "20", "0.5", "-3e8"]);
    tokens.push(token);
    size += token.length + 1;
  }
  while (size < 5e6) {
    const token = generator.pick(["1.0", "0.00é5", "€1200", "😀0.0"]).repeat(1 + generator.below(3000));
    tokens.push(token);
    size += encoder.encode(token).length + 1;
  }
  const text = tokens.join(" ");
  const bytes = encoder.encode(text);
  const expected = Int32Array.from(programCounts(text));
  assert.deepEqual(countAll(text), expected);
  assert.deepEqual(countAll(bytes), expected);
  const found = places(text);
  assert.deepEqual(Array.from(found.starts, (start, i) => text.slice(start, found.ends[i])), tokens);
  assert.deepEqual(found.counts, expected);
  const inBytes = places(bytes);
  const decoder = new TextDecoder();
  assert.deepEqual(
      Array.from(inBytes.starts, (start, i) => decoder.decode(bytes.subarray(start, inBytes.ends[i]))),
      tokens);
  // Each token is explained whole, the engine's piece holding it or not.
  assertExplainedAll(text);
  assertExplainedAll(bytes);
});

test("where a buffer cannot grow in place, the same answers in buffers of their own", () => {
  // As in engines without resizable ArrayBuffers; each array's buffer holds it alone.
  const text = "100 2.50\t0.0050 é0 😀1.0\n".repeat(1000);
  const script = `
    const { countAll, places } = await import("velmora");
    const answers = (text) => [countAll(text), ...Object.values(places(text))]
        .map((array) => [Array.from(array), array.buffer.byteLength / array.BYTES_PER_ELEMENT]);
    console.log(JSON.stringify(answers(${JSON.stringify(text)})));
  `;
  const run = (before) => {
    const result = spawnSync(process.execPath, ["--input-type=module", "-e", before + script],
                             { encoding: "utf8" });
    assert.equal(result.status, 0, result.stderr);
    return JSON.parse(result.stdout);
  };
  const grown = run("");
  assert.deepEqual(grown.map(([items, length]) => items.length === length), [true, true, true, true]);
  assert.deepEqual(grown[0][0], programCounts(text));
  assert.deepEqual(run("delete ArrayBuffer.prototype.resize;"), grown);
});

test("every kind of whitespace separates; its look-alikes are figures", () => {
  for (const separator of separators) {
    const text = `${separator}1.0${separator.repeat(3)}00.20${separator}`;
    assert.deepEqual(Array.from(countAll(text)), programCounts(text));
    assert.equal(countAll(text).length, 2);
  }
  const lookAlikes = "1\x1c0 1\x1f0 1\x7f0 1\x850 1\u00a00 1\u20280 1\u30000 1\ufeff0 1\x080";
  assert.deepEqual(Array.from(countAll(lookAlikes)), programCounts(lookAlikes));
  assert.equal(countAll(lookAlikes).length, 9);
});

test("a NUL byte ends the text; in a token given alone it is a figure", () => {
  for (const text of ["12\u000034 5", "\u0000 1", "1 2.0\u0000", "0.50 \u0000\u0000 7", "1\n\u0000"]) {
    assert.deepEqual(Array.from(countAll(text)), programCounts(text), JSON.stringify(text));
    assert.deepEqual(Array.from(countAll(encoder.encode(text))), programCounts(text));
    assert.deepEqual(Array.from(places(text).counts), programCounts(text));
  }
  // Where it ends the text: in a string's units, or in bytes; nothing after it is explained.
  for (const text of ["12\u000034 5", "é 1.0\u0000 0.5", "😀\u0000", "\u0000 1", "1 2"]) {
    const end = text.includes("\u0000") ? text.indexOf("\u0000") : text.length;
    const before = text.slice(0, end);
    const all = explainAll(text);
    assert.equal(all.taken, end, JSON.stringify(text));
    const reasons = new Uint8Array(text.length);
    reasons.set(explainAll(before).reasons);
    assert.deepEqual(all.reasons, reasons);
    assert.equal(explainAll(encoder.encode(text)).taken, encoder.encode(before).length);
  }
  for (const token of ["1\u00000", "\u0000", "0 0.0\t5", " 00", "1\r\n", "0.\u00000", "exit"]) {
    assert.equal(count(token), plainExplain(encoder.encode(token)).count, JSON.stringify(token));
  }
  // "exit" is a token like any other: stopping at it is the program's rule.
  assert.deepEqual(Array.from(countAll("1 exit 2")), [1, count("exit"), 1]);
});

test("empty texts and tokens", () => {
  for (const empty of ["", new Uint8Array(0), " \n\t", "\u0000 1"]) {
    assert.deepEqual(countAll(empty), new Int32Array(0));
    assert.deepEqual(places(empty),
                     { starts: new Float64Array(0), ends: new Float64Array(0), counts: new Int32Array(0) });
    const length = typeof empty === "string" ? empty.length : empty.byteLength;
    assert.deepEqual(explainAll(empty),
                     { starts: new Float64Array(0), ends: new Float64Array(0), counts: new Int32Array(0),
                       reasons: new Uint8Array(length), taken: empty === " \n\t" ? 3 : 0 });
  }
  assert.equal(count(""), 0);
  assert.deepEqual(explain(""), []);
});

test("explain names each reason, and isSignificant says true or false", () => {
  assert.deepEqual(explain("0.50"), ["LEADING_ZERO", "POINT", "DIGIT", "DIGIT"]);
  assert.deepEqual(explain("-1200"), ["OTHER", "DIGIT", "DIGIT", "TRAILING_ZERO", "TRAILING_ZERO"]);
  assert.deepEqual(explain(".0050"), ["POINT", "ZERO_AFTER_POINT", "ZERO_AFTER_POINT", "DIGIT", "DIGIT"]);
  assert.deepEqual(explain("😀"), ["OTHER", "OTHER"]);  // both units of the pair
  assert.deepEqual(explain(encoder.encode("é")), ["OTHER", "OTHER"]);  // each byte
  for (const [name, code] of Object.entries(Reason)) {
    const significant = name === "DIGIT" || name === "OTHER";
    assert.equal(isSignificant(name), significant, name);
    assert.equal(isSignificant(code), significant, name);
  }
  for (const other of [0, 7, "digit", undefined, null, true]) assert.equal(isSignificant(other), false);
  assert.deepEqual(explain("2.50").map(isSignificant), [true, false, true, true]);
  assert.deepEqual(Array.from(explainAll("2.50").reasons, isSignificant), [true, false, true, true]);
});

test("countAll into an array of the caller's", () => {
  const into = new Int32Array(8).fill(-1);
  for (const [text, expected] of [["100 2.50 1.0", [1, 3, 2]], ["0.0050", [2]], ["", []],
                                  [encoder.encode("7 8 9 10 11 12 13 14"), [1, 1, 1, 1, 2, 2, 2, 2]]]) {
    const counts = countAll(text, { into });
    assert.deepEqual(Array.from(counts), expected);
    assert.ok(counts.buffer === into.buffer && counts.byteOffset === 0, "a view of into");
  }
  // Of a longer text than a piece of the engine's, and with a view that starts elsewhere.
  const text = "1.0 ".repeat(400_000);
  const large = new Int32Array(500_000);
  assert.deepEqual(countAll(text, { into: large }), countAll(text));
  const part = new Int32Array(large.buffer, 400, 5);
  assert.deepEqual(Array.from(countAll("1 2.0", { into: part })), [1, 2]);
  assert.equal(large[100], 1);
  // Too small: the error says how many there are; not an Int32Array: a TypeError.
  assert.throws(() => countAll("1 2 3", { into: new Int32Array(2) }),
                { name: "RangeError", message: "countAll(): the text has 3 tokens, and into holds 2" });
  for (const [wrong, kind] of [[new Uint32Array(4), "Uint32Array"], [[0, 0], "Array"], [null, "null"]]) {
    assert.throws(() => countAll("1", { into: wrong }),
                  { name: "TypeError", message: `countAll(): into is an Int32Array, not ${kind}` });
  }
});

test("other types are refused clearly", () => {
  for (const [name, call] of Object.entries({ count, countAll, places, explain, explainAll })) {
    for (const [value, kind] of [[5, "number"], [null, "null"], [undefined, "undefined"],
                                 [["1"], "Array"], [{}, "Object"], [5n, "bigint"]]) {
      assert.throws(() => call(value), {
        name: "TypeError",
        message: `${name}() takes a string or bytes (a Uint8Array, another ArrayBufferView or an ArrayBuffer), not ${kind}`,
      });
    }
  }
});

// --- numbers: their own figures, and rounding

// What a call gives: its answer, or the name of the error it throws.
function answerOf(call) {
  try {
    return call();
  } catch (error) {
    return error.name;
  }
}
// The C interface's rounding as round() gives it: its errors as the errors round throws.
const errorNames = { [-1]: "SyntaxError", [-2]: "RangeError", [-3]: "RangeError" };
const asRound = (rounded) => (typeof rounded === "number" ? errorNames[rounded] : rounded);

for (const [rule, rows] of Object.entries(roundingTable)) {
  test(`rounding table: ${rule}`, () => {
    for (const [roundingMode, even] of [["halfExpand", false], ["halfEven", true]]) {
      const expected = rows.map(([number, figures]) => plainRound(encoder.encode(number), figures, even));
      rows.forEach(([number, figures], i) => {
        const safe = Number.isSafeInteger(figures);  // the most JavaScript's figures can be
        assert.equal(answerOf(() => round(number, figures, { roundingMode })),
                     safe ? asRound(expected[i]) : "RangeError", `${number} to ${figures}, ${roundingMode}`);
        if (!even && figures === 1) {
          const own = plainRound(encoder.encode(number), 1, false) === -1 ? "SyntaxError" : undefined;
          assert.equal(answerOf(() => countNumber(number)) === "SyntaxError" ? "SyntaxError" : undefined,
                       own, number);
        }
      });
      // A column at once: null where a cell is not a number.
      for (const figures of new Set(rows.map(([, figures]) => figures))) {
        const cells = rows.filter(([, f]) => f === figures).map(([number]) => number);
        const answers = rows.map((row, i) => [row, expected[i]]).filter(([[, f]]) => f === figures)
                            .map(([, answer]) => answer);
        const column = answerOf(() => roundEach(cells, figures, { roundingMode }));
        if (!Number.isSafeInteger(figures) || figures < 1 || answers.includes(-3)) {
          assert.equal(column, "RangeError");
        } else {
          assert.deepEqual(column, answers.map((answer) => (answer === -1 ? null : answer)));
        }
      }
    }
  });
}

test("a number's own figures, beside its count as typed", () => {
  for (const [number, figures] of [["-1.20E-3", 3], ["+007.50", 3], ["1200", 2], ["1200.", 4],
                                   ["0.0050", 2], ["0.000", 0], ["1e99999999999999999999", 1]]) {
    assert.equal(countNumber(number), figures, number);
  }
  assert.equal(count("-1.20E-3"), 7);
  for (const text of ["1.2.3", "", "1e", "1,5", "٣"]) {
    assert.throws(() => countNumber(text), { name: "SyntaxError" }, text);
  }
});

test("random numbers against the C interface, and what every rounding holds", () => {
  // Zeros and nines, where placeholders and carries are, more often than other digits;
  // of any length now and then, and exponents near the limit.
  const { random, below, pick } = randomFrom(44);
  for (let round_ = 0; round_ < 4000; ++round_) {
    const length = 1 + below(round_ % 50 === 0 ? 400 : 12);
    let number = pick(["", "", "-", "+"]);
    const point = below(length + 2);
    for (let i = 0; i < length; ++i) number += (i === point ? "." : "") + pick([..."000999512345678"]);
    if (random() < 0.3) {
      number += pick(["e", "E-", "e+"]) + (random() < 0.2 ? String(999999999999999999n - BigInt(below(400)))
                                                          : String(below(40)));
    }
    const figures = 1 + below(round_ % 10 === 0 ? 300 : 14);
    for (const [roundingMode, even] of [["halfExpand", false], ["halfEven", true]]) {
      const expected = asRound(plainRound(encoder.encode(number), figures, even));
      const rounded = answerOf(() => round(number, figures, { roundingMode }));
      assert.equal(rounded, expected, `${number} to ${figures}, ${roundingMode}`);
      if (rounded === "RangeError" || countNumber(number) === 0) continue;
      assert.equal(countNumber(rounded), figures, rounded);
      assert.equal(round(rounded, figures, { roundingMode }), rounded);
    }
  }
});

test("rounding refuses what is not a number or not asked for, as BigInt and Intl do", () => {
  for (const [value, kind] of [[2.5, "number"], [100n, "bigint"], [null, "null"], [undefined, "undefined"],
                               [["1"], "Array"], [encoder.encode("2.5"), "Uint8Array"]]) {
    for (const [name, call] of [["round()", () => round(value, 2)], ["countNumber()", () => countNumber(value)]]) {
      assert.throws(call, { name: "TypeError", message: new RegExp(`^${name.replace(/[()]/g, "\\$&")} takes a ` +
                                                                   `number as a string, as it was typed, not ${kind}`) });
    }
  }
  assert.throws(() => round("1,5", 2), { name: "SyntaxError", message: /^round\(\): "1,5" is not a number/ });
  assert.throws(() => round("x".repeat(100), 2), { name: "SyntaxError", message: /"x{60}…" is not a number/ });
  for (const figures of [0, -1, 2.5, NaN, Infinity, 2 ** 53]) {
    assert.throws(() => round("1.5", figures), { name: "RangeError", message: /figures is a whole number from 1/ });
    assert.throws(() => roundEach([], figures), { name: "RangeError" }, "whatever the column");
  }
  for (const figures of ["2", 2n, null]) {
    assert.throws(() => round("1.5", figures), { name: "TypeError", message: /^round\(\): figures is a number/ });
  }
  for (const roundingMode of ["halfTrunc", "ceil", "HALFEVEN", 1, null]) {
    assert.throws(() => round("1.5", 1, { roundingMode }), { name: "RangeError", message: /roundingMode is "halfExpand"/ });
  }
  assert.equal(round("2.5", 1, {}), "3");
  assert.equal(round("2.5", 1, { roundingMode: undefined }), "3");
  assert.throws(() => round("9.5e999999999999999999", 1),
                { name: "RangeError", message: /the exponent of "9.5e999999999999999999" is out of range/ });
  assert.throws(() => round("1", 2 ** 40), { name: "RangeError", message: /longer than a string can be/ });
  assert.equal(round("0.5", 300), `0.5${"0".repeat(299)}`);
  const long = `4${"9".repeat(100_000)}`;
  assert.equal(round(long, 1), `5${"0".repeat(100_000)}`);
});

test("roundEach: a column of strings, null where a cell is not a number", () => {
  const cells = ["2.5", "-1.20E-3", "n/a", "", "0.0995", "1204", "+007.50", "999", "0.000", "1,5", " 1"];
  const expected = cells.map((cell) => answerOf(() => round(cell, 2)));
  assert.deepEqual(roundEach(cells, 2), expected.map((answer) => (answer === "SyntaxError" ? null : answer)));
  assert.deepEqual(roundEach(new Set(["2.5", "3.5"]), 1, { roundingMode: "halfEven" }), ["2", "4"]);
  assert.deepEqual(roundEach([], 3), []);
  assert.throws(() => roundEach(["1", 2.5], 2), { name: "TypeError", message: /^roundEach\(\), at cell 1, takes a number as a string/ });
  assert.throws(() => roundEach(["1", "9.5e999999999999999999"], 1), { name: "RangeError", message: /^roundEach\(\), at cell 1: the exponent/ });
  for (const [column, kind] of [["1 2", "string"], [5, "number"], [null, "null"]]) {
    assert.throws(() => roundEach(column, 2), { name: "TypeError", message: `roundEach() takes an array (or another iterable) of strings, not ${kind}` });
  }
});

test("explainRound: what was kept, what decided, and why the written form", () => {
  const cases = [
    ["0.004567", 2, "halfExpand", { rounded: "0.0046", first: 4, decider: 6, carried: 0, added: 0, place: -4, outcome: "up", form: "fraction" }],
    ["1204", 3, "halfExpand", { rounded: "1.20e3", first: 0, decider: 3, carried: 0, added: 0, place: 1, outcome: "down", form: "exponent" }],
    ["9.99", 2, "halfExpand", { rounded: "10.", first: 0, decider: 3, carried: 2, added: 0, place: 0, outcome: "newDigit", form: "point" }],
    ["2.5", 1, "halfEven", { rounded: "2", first: 0, decider: 2, carried: 0, added: 0, place: 0, outcome: "tieDown", form: "whole" }],
    ["+1.20E-3", 5, "halfExpand", { rounded: "+1.2000E-3", first: 1, decider: -1, carried: 0, added: 2, place: -7, outcome: "allKept", form: "scientific" }],
    ["1234", 2, "halfExpand", { rounded: "1200", first: 0, decider: 2, carried: 0, added: 0, place: 2, outcome: "down", form: "zeros" }],
    ["-0.00", 3, "halfExpand", { rounded: "-0.00", first: -1, decider: -1, carried: 0, added: 0, place: -2, outcome: "allKept", form: "zero" }],
  ];
  for (const [number, figures, roundingMode, expected] of cases) {
    assert.deepEqual(explainRound(number, figures, { roundingMode }), expected, number);
    assert.equal(expected.rounded, round(number, figures, { roundingMode }));
  }
  assert.throws(() => explainRound("x", 2), { name: "SyntaxError" });
  assert.throws(() => explainRound("1", 0), { name: "RangeError" });
});
