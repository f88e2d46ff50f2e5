// Times one call of the npm package's count beside its peers, bignumber.js's sd() and
// decimal.js's precision(true), on whole numbers and on decimals: each timed over the same
// strings in shuffled rounds, in one sitting; medians of nanoseconds a call, and each as a
// ratio to the quickest peer.
//
// The peers are installed for this benchmark alone (`npm ci --prefix bench/js`); they are
// no dependencies of the package.
//
// Usage: node bench/count_peers.mjs [NAME=]VELMORA.mjs... [--runs 15] [--calls 100000]
// Each VELMORA.mjs is a build of the package's module (build/npm/bindings/js/package/
// velmora.mjs, say, and before=an earlier one), timed side by side.

import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, "js", "package.json"));
let BigNumber, Decimal;
try {
  BigNumber = require("bignumber.js");
  Decimal = require("decimal.js");
} catch {
  console.error("The peers are not installed: run `npm ci --prefix bench/js`");
  process.exit(1);
}

const options = { runs: 15, calls: 100_000 };
const modules = [];
for (let i = 2; i < process.argv.length; ++i) {
  const argument = process.argv[i];
  if (argument.startsWith("--")) options[argument.slice(2)] = Number(process.argv[++i]);
  else modules.push(argument);
}
if (modules.length === 0) {
  console.error("Usage: node bench/count_peers.mjs [NAME=]VELMORA.mjs... [--runs N] [--calls N]");
  process.exit(2);
}

// The same strings for every contender: whole numbers of 1 to 12 digits, some with
// trailing zeros, and decimals with leading and trailing zeros.
let seed = 1;
const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
const digits = (n) => Array.from({ length: n }, () => Math.floor(random() * 10)).join("");
const whole = Array.from({ length: options.calls }, () =>
  String(1 + Math.floor(random() * 9)) + digits(Math.floor(random() * 8)) + "0".repeat(Math.floor(random() * 4)));
const decimals = Array.from({ length: options.calls }, () => {
  const before = random() < 0.3 ? "0" : String(1 + Math.floor(random() * 9)) + digits(Math.floor(random() * 4));
  return `${before}.${"0".repeat(Math.floor(random() * 3))}${digits(1 + Math.floor(random() * 5))}`;
});

const contenders = {
  "bignumber.js sd()": (s) => new BigNumber(s).sd(),
  "decimal.js precision(true)": (s) => new Decimal(s).precision(true),
};
for (const [i, named] of modules.entries()) {
  const [, name, file] = named.match(/^(?:(\w+)=)?(.*)$/);
  const { count } = await import(pathToFileURL(path.resolve(file)).href);
  contenders[modules.length === 1 ? "velmora count" : `velmora count (${name ?? i + 1})`] = count;
}

// ns a call over `strings`; the sum keeps the calls from being left out.
let sink = 0;
function time(call, strings) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < strings.length; ++i) sink += Number(call(strings[i]));
  return Number(process.hrtime.bigint() - start) / strings.length;
}

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
const results = {};
for (const [kind, strings] of Object.entries({ "whole numbers": whole, decimals })) {
  const times = Object.fromEntries(Object.keys(contenders).map((name) => [name, []]));
  for (const call of Object.values(contenders)) time(call, strings);  // warmed up
  for (let run = 0; run < options.runs; ++run) {
    const order = Object.keys(contenders).sort(() => random() - 0.5);
    for (const name of order) times[name].push(time(contenders[name], strings));
  }
  results[kind] = Object.fromEntries(Object.entries(times).map(([name, values]) => [name, median(values)]));
}

const peers = Object.keys(contenders).filter((name) => !name.startsWith("velmora"));
console.log(`median ns a call, ${options.runs} shuffled rounds of ${options.calls} calls; ratio to the quickest peer`);
for (const [kind, medians] of Object.entries(results)) {
  const quickest = Math.min(...peers.map((name) => medians[name]));
  console.log(`${kind}:`);
  for (const [name, ns] of Object.entries(medians)) {
    console.log(`  ${name.padEnd(34)} ${ns.toFixed(1).padStart(7)} ns  ${(ns / quickest).toFixed(2)}`);
  }
}
if (sink === 0.5) console.log(sink);
