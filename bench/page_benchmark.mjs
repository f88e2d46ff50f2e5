// Times the page in headless chromium, as people meet it: opened, to a number typed at
// once answered (its script and module loaded and ready); a key typed into the empty box;
// then, for a text of 20,000 numbers, a megabyte of numbers as a column and a megabyte as
// a table, each pasted into a new page: the paste to its answers on the screen, to the
// page usable again (the text in the box, the page free to take a key), a key typed after
// it and a Backspace to their answers, and Ctrl+A to the selection on the screen. Beside
// each page given, a bare text area takes the same keys: the floor that the browser's own
// text box sets. Medians of interleaved runs, each in a new page.
//
// Usage: node bench/page_benchmark.mjs CHROMIUM [round=N:]PAGE.html [[round=N:]PAGE.html...]
//          [--runs N] [--megabytes M] [--limit SECONDS]
// (playwright-core comes from tests/web: run `npm ci` there first.) Several pages are
// timed in turn in each run, for example the page before a change and after it; a page
// given as round=N:PAGE.html is timed with its "Round to" field set to N figures. A key
// that takes longer than the limit is given as more than it, and its page left.

import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "../tests/web/browser.mjs";

const [chromiumPath, ...rest] = process.argv.slice(2);
const pagePaths = [];
const options = {};
for (let i = 0; i < rest.length; ++i) {
  if (rest[i].startsWith("--")) {
    options[rest[i]] = Number(rest[++i]);
  } else {
    pagePaths.push(rest[i]);
  }
}
const runs = options["--runs"] ?? 3;
const megabytes = options["--megabytes"] ?? 1;
const limit = (options["--limit"] ?? 60) * 1000;

// Numbers of every kind the rules tell apart, as a column or as a table of ten a line.
const numbers = ["2.500", "0.004500", "12000", "3.141593", "-5.25", "1.5e5", "100.0", "6.022e23",
                 "0.125", "42.00"];
function textOf({ count = Infinity, bytes = Infinity, perLine }) {
  const pieces = [];
  let size = 0;
  let made = 0;
  for (; made < count && size < bytes; ++made) {
    const token = numbers[(made * 7) % numbers.length];
    pieces.push(token, (made + 1) % perLine === 0 ? "\n" : " ");
    size += token.length + 1;
  }
  return { text: pieces.join(""), count: made, lines: Math.ceil(made / perLine) };
}
const texts = {
  "20,000 numbers, one a line": textOf({ count: 20_000, perLine: 1 }),
  [`${megabytes} MB as a column`]: textOf({ bytes: megabytes * 1e6, perLine: 1 }),
  [`${megabytes} MB as a table`]: textOf({ bytes: megabytes * 1e6, perLine: 10 }),
};

// The floor: the browser's own text box and nothing else.
const scratch = await mkdtemp(path.join(tmpdir(), "page-benchmark-"));
const barePath = path.join(scratch, "bare.html");
await writeFile(barePath, `<!DOCTYPE html><meta charset="utf-8"><title>A bare text area</title>
<textarea id="numbers" rows="8" cols="40" spellcheck="false"></textarea>`);
const pages = [...pagePaths.map((given) => {
  const [, round, file] = given.match(/^(?:round=(\d+):)?(.*)$/);
  return { name: given, url: pathToFileURL(path.resolve(file)).href, round };
}),
               { name: "a bare text area", url: pathToFileURL(barePath).href, bare: true }];

// Notes, in the page, how long the next key takes: from the key's time to a task after the
// frame that follows the event it sets off (`done`: the input, the paste, the change of
// selection), so that everything done in that event, in that frame's callbacks and in
// painting it is in the time. (The browser's own measure of a key, Event Timing, ends
// before a paste or an input that comes as a command of its own, as the driver sends them.)
// And when the box first holds more or less text and that is on the screen, the page
// free again.
function watch(done) {
  const box = document.getElementById("numbers");
  const length = box.value.length;
  const times = { answered: null, usable: null };
  window.times = times;
  addEventListener("keydown", (event) => {
    const start = event.timeStamp;
    document.addEventListener(done, () => {
      requestAnimationFrame(() => setTimeout(() => { times.answered = performance.now() - start; }));
    }, { capture: true, once: true });
    (async () => {
      while (box.value.length === length) await new Promise((resolve) => setTimeout(resolve, 5));
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      times.usable = performance.now() - start;
    })();
  }, { capture: true, once: true });
}

// What each key sets off.
const keys = { "7": "input", Backspace: "input", "Control+V": "paste", "Control+A": "selectionchange" };

// Presses `key` and gives how long it took to its answer, and to the page usable again
// when `usable`; Infinity where that took longer than the limit.
async function press(page, key, usable = false) {
  await page.evaluate(watch, keys[key]);
  // The key is not waited for: the browser answers for it only once the page has taken
  // it, which a page busy with it for longer than the limit would not.
  const pressed = page.keyboard.press(key, { noWaitAfter: true }).catch(() => {});
  const answered = page.waitForFunction(
    (usable) => window.times.answered !== null && (!usable || window.times.usable !== null),
    usable, { timeout: 0, polling: 50 }).then(() => page.evaluate(() => window.times));
  let timer;
  const tooLong = new Promise((resolve) => {
    timer = setTimeout(() => resolve({ answered: Infinity, usable: Infinity }), limit);
  });
  const times = await Promise.race([answered.catch(() => ({ answered: Infinity, usable: Infinity })),
                                    tooLong]);
  clearTimeout(timer);
  if (times.answered !== Infinity) await pressed;
  return times;
}

// Each page in a browser of its own: a page still busy with a key past the limit holds up
// no other (pages of one browser may share a process, and with it the time it has).
async function opened(url, round) {
  const browser = await launchBrowser(chromiumPath);
  const context = await browser.newContext();
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const page = await context.newPage();
  await page.goto(url);
  // Wait for the counter to be ready: the page answers once it is.
  await page.waitForTimeout(300);
  if (round !== undefined) await page.locator("#round-to").fill(round);
  await page.locator("#numbers").focus();
  return page;
}

// From the start of the navigation to a number typed as soon as the box is there answered
// on the screen. Not for the bare text area, which answers nothing.
async function timeOpened(url) {
  const browser = await launchBrowser(chromiumPath);
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: "commit" });
  await page.locator("#numbers").fill("7");
  const answered = await page.waitForFunction(() =>
    document.getElementById("summary")?.textContent === "1 number answered." && performance.now(),
  null, { polling: "raf", timeout: limit });
  const time = await answered.jsonValue();
  await browser.close();
  return time;
}

async function timeFirstKey(url, round) {
  const page = await opened(url, round);
  const { answered } = await press(page, "7");
  await page.context().browser().close();
  return answered;
}

async function timeText(url, text, round) {
  const page = await opened(url, round);
  await page.evaluate((text) => navigator.clipboard.writeText(text), text);
  const times = {};
  const paste = await press(page, "Control+V", true);
  times.paste = paste.answered;
  times.usable = paste.usable;
  for (const [name, key] of [["typed", "7"], ["backspace", "Backspace"], ["selectAll", "Control+A"]]) {
    if (times.usable === Infinity) break;
    if (name === "typed") await page.keyboard.press("Control+End");
    times[name] = (await press(page, key)).answered;
    if (times[name] === Infinity) break;
  }
  await page.context().browser().close();
  return times;
}

const median = (values) => {
  const sorted = values.filter((value) => value !== undefined).sort((a, b) => a - b);
  return sorted.length === 0 ? undefined : sorted[Math.floor(sorted.length / 2)];
};
const shown = (ms) => (ms === undefined ? "-" : ms === Infinity ? `>${limit}` : ms.toFixed(0));

const results = pages.map(() => ({ opened: [], firstKey: [], texts: Object.keys(texts).map(() => []) }));
try {
  for (let run = 0; run < runs; ++run) {
    for (const [at, { url, bare, round }] of pages.entries()) {
      if (!bare) results[at].opened.push(await timeOpened(url));
      results[at].firstKey.push(await timeFirstKey(url, round));
      for (const [i, { text }] of Object.values(texts).entries()) {
        results[at].texts[i].push(await timeText(url, text, round));
      }
    }
  }
} finally {
  await rm(scratch, { recursive: true });
}

const browser = await launchBrowser(chromiumPath);
console.log(`chromium ${browser.version()}, ${runs} runs, medians in ms`);
await browser.close();
const columns = ["paste", "usable", "typed", "backspace", "selectAll"];
for (const [at, { name }] of pages.entries()) {
  console.log(`\n${name}: opened, to a number typed at once answered: ` +
              `${shown(median(results[at].opened))}; a key typed into the empty box, to its ` +
              `answer: ${shown(median(results[at].firstKey))}`);
  console.log("  text: Ctrl+V to answered, to usable again; then a key typed at the end, " +
              "Backspace, Ctrl+A");
  for (const [i, [textName, { count, lines }]] of Object.entries(texts).entries()) {
    const of = (column) => shown(median(results[at].texts[i].map((times) => times[column])));
    console.log(`  ${textName} (${count} numbers on ${lines} lines): ` +
                columns.map(of).join(", "));
  }
}
