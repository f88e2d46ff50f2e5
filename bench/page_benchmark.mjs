// Times the page in headless chromium: from a 1 MB paste to its answers and summary on
// the screen, and then to the text in the box; from a key typed to its answer on the
// screen, in an empty box and in one that holds the megabyte. Medians of interleaved runs,
// each in a new page.
//
// Usage: node bench/page_benchmark.mjs CHROMIUM PAGE.html [--runs N] [--megabytes M]
// (playwright-core comes from tests/web: run `npm ci` there first.)

import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/web/browser.mjs";

const [chromiumPath, pagePath, ...options] = process.argv.slice(2);
const option = (name, otherwise) => {
  const at = options.indexOf(name);
  return at >= 0 ? Number(options[at + 1]) : otherwise;
};
const runs = option("--runs", 5);
const megabytes = option("--megabytes", 1);
const pageUrl = pathToFileURL(path.resolve(pagePath)).href;

// About 140,000 numbers a megabyte, as a column and as a table of ten a line.
const numbers = ["2.500", "0.004500", "12000", "3.141593", "-5.25", "1.5e5", "100.0", "6.022e23",
                 "0.125", "42.00"];
function megabyte(perLine) {
  const pieces = [];
  let count = 0;
  for (let size = 0; size < megabytes * 1_000_000; ++count) {
    const token = numbers[(count * 7) % numbers.length];
    pieces.push(token, (count + 1) % perLine === 0 ? "\n" : " ");
    size += token.length + 1;
  }
  return { text: pieces.join(""), count, lines: Math.ceil(count / perLine) };
}
const texts = { column: megabyte(1), table: megabyte(10) };

// Starts noting, in the page, how long each key takes to its answer on the screen: the
// browser's own measure (Event Timing), from the key to the first frame painted after
// everything it set off in its task and the frame's callbacks (a paste, and its answers,
// run in the task of Ctrl+V; the answers to a key typed in the frame after it). And when
// the box first holds more or less text, and that is on the screen.
function watch() {
  window.keys = [];
  new PerformanceObserver((entries) => {
    for (const entry of entries.getEntries()) {
      if (entry.name === "keydown") window.keys.push(entry.duration);
    }
  }).observe({ type: "event", durationThreshold: 16 });
  const box = document.getElementById("numbers");
  const length = box.value.length;
  const start = performance.now();
  window.inTheBox = null;
  (async () => {
    while (box.value.length === length) await new Promise((resolve) => setTimeout(resolve, 5));
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    window.inTheBox = performance.now() - start;
  })();
}

// How long the key took to its answer, once the box has its text.
async function keyTime(page) {
  await page.waitForFunction(() => window.keys.length > 0 && window.inTheBox !== null, null,
                             { timeout: 300_000, polling: 50 });
  return page.evaluate(() => ({ answered: window.keys[0], inTheBox: window.inTheBox }));
}

async function timePaste(context, text) {
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.evaluate((text) => navigator.clipboard.writeText(text), text);
  await page.locator("#numbers").focus();
  await page.evaluate(watch);
  await page.keyboard.press("Control+V");
  const times = await keyTime(page);
  // Then a key typed at the end of the text.
  await page.keyboard.press("Control+End");
  await page.evaluate(watch);
  await page.keyboard.press("7");
  const key = await keyTime(page);
  await page.close();
  return { ...times, keyAfter: key.answered };
}

async function timeFirstKey(context) {
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.querySelector("output").textContent !== "");
  await page.locator("#numbers").focus();
  await page.evaluate(watch);
  await page.keyboard.press("7");
  const times = await keyTime(page);
  await page.close();
  return times.answered;
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browser = await launchBrowser(chromiumPath);
const context = await browser.newContext();
await context.grantPermissions(["clipboard-read", "clipboard-write"]);
const results = { firstKey: [] };
for (const name of Object.keys(texts)) results[name] = [];
for (let run = 0; run < runs; ++run) {
  results.firstKey.push(await timeFirstKey(context));
  for (const [name, { text }] of Object.entries(texts)) {
    results[name].push(await timePaste(context, text));
  }
}
const version = browser.version();
await browser.close();

console.log(`chromium ${version}, ${runs} runs, medians in ms`);
console.log("a key typed into the empty box, to its answer on the screen: " +
            median(results.firstKey).toFixed(0));
for (const name of Object.keys(texts)) {
  const { count, lines } = texts[name];
  const of = (field) => median(results[name].map((times) => times[field])).toFixed(0);
  console.log(`${megabytes} MB paste, ${count} numbers on ${lines} lines: ` +
              `answered ${of("answered")}, ` +
              `text in the box ${of("inTheBox")}, then a key answered ${of("keyAfter")}`);
}
