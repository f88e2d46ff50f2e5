// What the tests of the installed package compare with: the console program, the plain
// count and the C interface's rounding, named by the environment, and the tables of tokens
// and numbers the Python module's tests use.

import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

function named(variable) {
  const value = process.env[variable];
  if (!value) throw new Error(`${variable} names no file: run these tests through ctest (the npm preset)`);
  return value;
}

export const source = named("VELMORA_SOURCE");
export const table = JSON.parse(
    readFileSync(path.join(source, "bindings", "tests", "counting_table.json"), "utf8"));
export const roundingTable = JSON.parse(
    readFileSync(path.join(source, "bindings", "tests", "rounding_table.json"), "utf8"));

/** The console program's answers to a text, piped in (it stops at a NUL byte, and at the
 * token "exit", which the texts here avoid). */
export function programCounts(text) {
  const program = named("VELMORA_PROGRAM");
  if (!existsSync(program)) {
    throw new Error(`No console program at ${program}: build it first ` +
                    "(cmake --build --preset npm), or configure with -DVELMORA_PROGRAM=");
  }
  const result = spawnSync(program, { input: text, maxBuffer: 1 << 30 });
  if (result.status !== 0 && result.status !== 1) throw new Error(`${program}: ${result.stderr}`);
  const banner = "Epic Velmora Solver\n> ";
  const output = result.stdout.toString("latin1");
  if (!output.startsWith(banner)) throw new Error(`${program} wrote ${output.slice(0, 40)}`);
  return output.slice(banner.length).split("\n> ").filter((line) => line !== "").map(Number);
}

const require = createRequire(import.meta.url);
const plain = await require(path.resolve(named("VELMORA_PLAIN_COUNT")))();

/** The plain rules' count of a token's bytes, any bytes in them, and each byte's reason. */
export function plainExplain(bytes) {
  const at = plain._malloc(2 * bytes.length + 1);
  plain.HEAPU8.set(bytes, at);
  const count = plain._PlainExplain(at, bytes.length, at + bytes.length);
  const reasons = Array.from(plain.HEAPU8.subarray(at + bytes.length, at + 2 * bytes.length));
  plain._free(at);
  return { count, reasons };
}

/** A small seeded generator, so that a failure can be run again. */
export function randomFrom(seed) {
  let state = seed >>> 0;
  const random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
  const below = (n) => Math.floor(random() * n);
  return { random, below, pick: (items) => items[below(items.length)] };
}

/** The C interface's rounding of a number's UTF-8 bytes (velmora_round): its text, or its
 * error, a negative number. */
export function plainRound(bytes, figures, evenTies) {
  const at = plain._malloc(bytes.length + 1);
  plain.HEAPU8.set(bytes, at);
  let length = plain._PlainRound(at, bytes.length, figures, evenTies ? 1 : 0, 0, 0);
  let text = length;
  if (length >= 0) {
    const room = plain._malloc(length + 1);
    plain._PlainRound(at, bytes.length, figures, evenTies ? 1 : 0, room, length);
    text = new TextDecoder().decode(plain.HEAPU8.subarray(room, room + length));
    plain._free(room);
  }
  plain._free(at);
  return text;
}
