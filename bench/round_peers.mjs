// Times one call of the npm package's round beside decimal.js's toSignificantDigits and
// bignumber.js's precision, each given a number's text and giving its rounding as text (a
// peer's answer made a string by its toString, as round's is one; the peers' rounding
// alone is timed too), on the same strings in shuffled rounds, in one sitting: medians of
// nanoseconds a call, and each as a ratio to round's. Ties away from zero everywhere.
//
// The peers are installed for this benchmark alone (`npm ci --prefix bench/js`); they are
// no dependencies of the package.
//
// Usage: node bench/round_peers.mjs VELMORA.mjs [--runs 15] [--calls 100000] [--figures 3]
// (VELMORA.mjs: build/npm/bindings/js/package/velmora.mjs, say.)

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

const options = { runs: 15, calls: 100_000, figures: 3 };
let modulePath = null;
for (let i = 2; i < process.argv.length; ++i) {
  const argument = process.argv[i];
  if (argument.startsWith("--")) options[argument.slice(2)] = Number(process.argv[++i]);
  else modulePath = argument;
}
if (modulePath === null) {
  console.error("Usage: node bench/round_peers.mjs VELMORA.mjs [--runs N] [--calls N] [--figures N]");
  process.exit(2);
}
const { round } = await import(pathToFileURL(path.resolve(modulePath)).href);
const figures = options.figures;
const Decimals = Decimal.clone({ rounding: Decimal.ROUND_HALF_UP, precision: 40 });
const BigNumbers = BigNumber.clone({ ROUNDING_MODE: BigNumber.ROUND_HALF_UP });

// The same strings for every contender: numbers of 1 to 12 digits with a point somewhere or
// none, some signed, some with an exponent, as data holds them.
let seed = 1;
const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
const digits = (n) => Array.from({ length: n }, () => Math.floor(random() * 10)).join("");
const numbers = Array.from({ length: options.calls }, () => {
  const whole = String(1 + Math.floor(random() * 9)) + digits(Math.floor(random() * 6));
  const point = random() < 0.7 ? `.${digits(1 + Math.floor(random() * 5))}` : "";
  const sign = random() < 0.2 ? "-" : "";
  const exponent = random() < 0.2 ? `e${Math.floor(random() * 40) - 20}` : "";
  return sign + whole + point + exponent;
});

const contenders = {
  "velmora round": (s) => round(s, figures),
  "decimal.js toSignificantDigits().toString()": (s) => new Decimals(s).toSignificantDigits(figures).toString(),
  "decimal.js toSignificantDigits()": (s) => new Decimals(s).toSignificantDigits(figures),
  "bignumber.js precision().toString()": (s) => new BigNumbers(s).precision(figures).toString(),
};

let sink = 0;
function time(call) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < numbers.length; ++i) sink += call(numbers[i]) === null ? 1 : 0;
  return Number(process.hrtime.bigint() - start) / numbers.length;
}

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
const times = Object.fromEntries(Object.keys(contenders).map((name) => [name, []]));
for (const call of Object.values(contenders)) time(call);  // warmed up
for (let run = 0; run < options.runs; ++run) {
  for (const name of Object.keys(contenders).sort(() => random() - 0.5)) times[name].push(time(contenders[name]));
}
const medians = Object.fromEntries(Object.entries(times).map(([name, values]) => [name, median(values)]));
console.log(`median ns a call, ${options.runs} shuffled rounds of ${options.calls} calls, to ${figures} ` +
            "figures; ratio to velmora's round");
for (const [name, ns] of Object.entries(medians)) {
  console.log(`  ${name.padEnd(44)} ${ns.toFixed(1).padStart(7)} ns  ${(ns / medians["velmora round"]).toFixed(2)}`);
}
if (sink === 0.5) console.log(sink);
