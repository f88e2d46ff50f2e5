// The page in a real browser, as people use it: typed into key by key, pasted into, saved
// from, opened from disk and from a server, with the keyboard alone and on a narrow
// screen, in its dark and its light colours. Every page is also watched for errors.
//
// Usage: node page_test.mjs CHROMIUM PAGE.html [GROUP...]   (every group when none given)

import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { errorsOf, launchBrowser } from "./browser.mjs";

const [chromiumPath, pagePath, ...chosen] = process.argv.slice(2);
const pageUrl = pathToFileURL(path.resolve(pagePath)).href;

// Tokens, each with what the page shows of it, its significant characters in brackets,
// and its count.
const cases = [
  ["100", "[1]00", 1],
  ["2.50", "[2].[50]", 3],
  ["0.0050", "0.00[50]", 2],
  [".0050", ".00[50]", 2],
  ["1.0", "[1].[0]", 2],
  ["1200.", "[1200].", 4],
  ["007", "00[7]", 1],
  ["-0.0", "[-0].[0]", 3],
  ["-5", "[-5]", 2],
  ["1e5", "[1e5]", 3],
  ["1.2.3", "[1].[2.3]", 4],
  ["0", "0", 0],
  ["0.000", "0.000", 0],
  ["exit", "[exit]", 4],
  // A character of several bytes counts each byte, and is highlighted as one character.
  ["é", "[é]", 2],
  ["0.é0", "0.[é0]", 3],
  ["日本", "[日本]", 6],
  ["😀0", "[😀]0", 4],
  // A no-break space is a space to people, but a figure to the program.
  ["1\u00a0000", "[1\u00a0]000", 3],
  // A long token is shown in part, and counted whole.
  ["1" + "0".repeat(9999) + ".", "[1" + "0".repeat(4095) + "] … and 5,905 bytes more", 10000],
];
// Whatever the program takes for a space, and no more: form feeds and carriage returns
// too, but not the no-break space.
const separators = [" ", "\n", "\t", "  \n\n ", "\r\n", "\f", " \v "];
const joined = (tokens) =>
  tokens.map((token, i) => (i === 0 ? "" : separators[i % separators.length]) + token).join("");

// What the page shows: each answer row, as [the token with its marks in brackets, its count].
function rowsOf(page) {
  return page.$$eval("[data-count]", (rows) => rows.map((row) => {
    const shown = Array.from(row.querySelector(".token").childNodes,
      (node) => (node.nodeName === "MARK" ? `[${node.textContent}]` : node.textContent)).join("");
    const count = Number(row.dataset.count);
    if (row.querySelector(".count").textContent !== String(count)) {
      throw new Error(`count shown for ${shown}`);
    }
    return [shown, count];
  }));
}

const summaryOf = (page) => page.locator("output").textContent();
const summaryOfMany = (total, shown) =>
  `${total.toLocaleString("en")} numbers answered; the first ${shown} are shown.`;

// Waits for `read(page)` to give `expected`, as the answers come in their own time.
async function settles(page, read, expected, what) {
  let seen;
  for (const deadline = Date.now() + 20_000; Date.now() < deadline;) {
    seen = await read(page);
    if (JSON.stringify(seen) === JSON.stringify(expected)) return;
    await page.waitForTimeout(20);
  }
  assert.deepEqual(seen, expected, what);
}

// Pastes `text` as people do: through the clipboard, with Ctrl+V.
async function paste(page, text) {
  await page.evaluate((text) => navigator.clipboard.writeText(text), text);
  await page.locator("#numbers").focus();
  await page.keyboard.press("Control+V");
}

async function savedText(page) {
  const [download] =
    await Promise.all([page.waitForEvent("download"), page.locator("#save").click()]);
  assert.equal(download.suggestedFilename(), "counts.txt");
  return readFile(await download.path(), "utf8");
}

const linesOf = (counts) => counts.map((count) => `${count}\n`).join("");

const groups = {
  // Each key is answered as it is typed, and so is each key taken back.
  async typing(page) {
    await page.locator("#numbers").focus();
    const steps = [
      ["2", [["[2]", 1]]],
      [".", [["[2].", 1]]],
      ["5", [["[2].[5]", 2]]],
      ["0", [["[2].[50]", 3]]],
      [" ", [["[2].[50]", 3]]],
      ["0", [["[2].[50]", 3], ["0", 0]]],
      [".", [["[2].[50]", 3], ["0.", 0]]],
      ["0", [["[2].[50]", 3], ["0.0", 0]]],
      ["0", [["[2].[50]", 3], ["0.00", 0]]],
      ["5", [["[2].[50]", 3], ["0.00[5]", 1]]],
      ["0", [["[2].[50]", 3], ["0.00[50]", 2]]],
      ["Backspace", [["[2].[50]", 3], ["0.00[5]", 1]]],
      ["Enter", [["[2].[50]", 3], ["0.00[5]", 1]]],
      ["e", [["[2].[50]", 3], ["0.00[5]", 1], ["[e]", 1]]],
      ["x", [["[2].[50]", 3], ["0.00[5]", 1], ["[ex]", 2]]],
      ["i", [["[2].[50]", 3], ["0.00[5]", 1], ["[exi]", 3]]],
      ["t", [["[2].[50]", 3], ["0.00[5]", 1], ["[exit]", 4]]],
      ["Home", [["[2].[50]", 3], ["0.00[5]", 1], ["[exit]", 4]]],
      ["0", [["[2].[50]", 3], ["0.00[5]", 1], ["0[exit]", 4]]],
    ];
    for (const [key, rows] of steps) {
      await page.keyboard.press(key);
      await settles(page, rowsOf, rows, `after ${key}`);
    }
    assert.equal(await summaryOf(page), "3 numbers answered.");
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Delete");
    await settles(page, rowsOf, [], "after all is deleted");
    assert.equal(await summaryOf(page), "No numbers yet.");
    assert.ok(await page.locator("#save").isDisabled());
  },

  // A table pasted at once: every count and every highlight, and the saved counts; then
  // a text with a NUL byte, where the program stops.
  async table(page) {
    await paste(page, joined(cases.map(([token]) => token)) + "\n");
    await settles(page, rowsOf, cases.map(([, shown, count]) => [shown, count]), "the table");
    assert.equal(await summaryOf(page), `${cases.length} numbers answered.`);
    assert.equal(await savedText(page), linesOf(cases.map(([, , count]) => count)));

    await page.locator("#numbers").fill("12 0.0050\u000034 5");
    await settles(page, rowsOf, [["[12]", 2], ["0.00[50]", 2]], "up to the NUL byte");
    assert.match(await summaryOf(page), /^2 numbers answered\. The text stops at a NUL byte/);
  },

  // A megabyte pasted at once: the first thousand answers shown, a thousand more on
  // asking, all of them saved; and the page still answers what is typed after it.
  async large(page) {
    const tokens = [];
    const counts = [];
    let size = 0;
    for (let i = 0; size < 1_000_000; ++i) {
      const [token, , count] = cases[(i * 7919) % (cases.length - 1)];
      tokens.push(token);
      counts.push(count);
      size += token.length + 1;
    }
    await paste(page, tokens.join(" "));
    await settles(page, summaryOf, summaryOfMany(counts.length, "1,000"), "summary");
    const shown = await rowsOf(page);
    assert.deepEqual(shown.map(([, count]) => count), counts.slice(0, 1000));
    await page.getByRole("button", { name: "Show 1,000 more" }).click();
    await settles(page, summaryOf, summaryOfMany(counts.length, "2,000"), "summary");
    assert.deepEqual((await rowsOf(page)).map(([, count]) => count), counts.slice(0, 2000));
    assert.equal(await savedText(page), linesOf(counts));

    await page.locator("#numbers").focus();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(" 2.50");
    await settles(page, summaryOf, summaryOfMany(counts.length + 1, "1,000"), "summary");
  },

  // From disk and from a server, nothing is asked of the network: the page is all the
  // browser fetches (the counter's module is read from its data: address).
  async offline(page, context) {
    const html = await readFile(pagePath);
    const server = http.createServer((request, response) => {
      response.writeHead(request.url === "/" ? 200 : 404, { "Content-Type": "text/html" });
      response.end(request.url === "/" ? html : "");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      for (const url of [pageUrl, `http://127.0.0.1:${server.address().port}/`]) {
        const opened = await context.newPage();
        const errors = errorsOf(opened);
        const requests = [];
        opened.on("request", (request) => requests.push(request.url()));
        await opened.goto(url);
        await paste(opened, "2.50 0.0050");
        await settles(opened, rowsOf, [["[2].[50]", 3], ["0.00[50]", 2]], url);
        await savedText(opened);
        assert.deepEqual(requests.filter((request) => !request.startsWith("data:")), [url]);
        assert.deepEqual(errors, [], url);
      }
    } finally {
      server.close();
    }
  },

  // With the keyboard alone, on a screen 320 pixels wide, in either colour scheme: every
  // control reached and shown in focus, nothing wider than the screen, and every text
  // in contrast enough with what is behind it.
  async access(page) {
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "numbers");
    await page.keyboard.insertText("1 ".repeat(1500) + joined(cases.map(([token]) => token)));
    await settles(page, summaryOf, summaryOfMany(1500 + cases.length, "1,000"), "summary");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "save");
    const [download] =
      await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
    assert.equal(download.suggestedFilename(), "counts.txt");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "more");
    await page.keyboard.press("Space");
    await settles(page, (p) => p.locator("[data-count]").count(), 1500 + cases.length, "every row");
    assert.ok(await page.locator("#more").isHidden());
    // The keyboard goes on from the first of the rows it brought.
    const focusedRow = () =>
      Array.from(document.querySelectorAll("[data-count]")).indexOf(document.activeElement);
    assert.equal(await page.evaluate(focusedRow), 1000);

    for (const colorScheme of ["dark", "light"]) {
      await page.emulateMedia({ colorScheme });
      await page.setViewportSize({ width: 320, height: 640 });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 320),
                `${colorScheme}: as narrow as the screen`);
      assert.deepEqual(await page.evaluate(lowContrasts), [], `${colorScheme}: contrast`);
      for (const control of ["numbers", "save"]) {
        await page.locator(`#${control}`).focus();
        assert.deepEqual(await page.evaluate(lowContrasts), [],
                         `${colorScheme}: ${control} in focus`);
      }
    }
  },
};

// Every text and the focus outline whose contrast with what is behind it is below
// WCAG AA's: 4.5 for text, 3 for the outline. Run in the page.
function lowContrasts() {
  const rgb = (colour) => colour.match(/[\d.]+/g).map(Number);
  const luminance = ([r, g, b]) => {
    const linear = (c) =>
      (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const contrast = (a, b) => {
    const [light, dark] = [luminance(rgb(a)), luminance(rgb(b))].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const background = (element) => {
    for (; element; element = element.parentElement) {
      const colour = getComputedStyle(element).backgroundColor;
      if (rgb(colour)[3] !== 0) return colour;
    }
    return "rgb(255, 255, 255)";
  };
  const low = [];
  const check = (what, foreground, behind, least) => {
    const ratio = contrast(foreground, behind);
    if (ratio < least) low.push(`${what}: ${foreground} on ${behind}, ${ratio.toFixed(2)}`);
  };
  for (const element of document.querySelectorAll("body *")) {
    const style = getComputedStyle(element);
    const hasText = Array.from(element.childNodes).some(
      (node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== "");
    if (hasText || element.localName === "textarea") {
      const what = element.localName + (element.id ? `#${element.id}` : "");
      check(what, style.color, background(element), 4.5);
    }
    const before = getComputedStyle(element, "::before");
    if (before.content !== "none" && before.content !== "normal") {
      check(`${element.localName}::before`, before.color, background(element), 4.5);
    }
  }
  const focused = document.activeElement;
  if (focused !== document.body) {
    const style = getComputedStyle(focused);
    if (style.outlineStyle === "none" || parseFloat(style.outlineWidth) < 2) {
      low.push(`${focused.id}: no outline`);
    }
    check(`${focused.id} outline`, style.outlineColor, background(focused.parentElement), 3);
  }
  return low;
}

const browser = await launchBrowser(chromiumPath);
let failed = false;
try {
  for (const name of chosen.length > 0 ? chosen : Object.keys(groups)) {
    if (!(name in groups)) {
      throw new Error(`No group ${name}: the groups are ${Object.keys(groups).join(", ")}`);
    }
    const context = await browser.newContext();
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const page = await context.newPage();
    const errors = errorsOf(page);
    await page.goto(pageUrl);
    try {
      await groups[name](page, context);
      assert.deepEqual(errors, [], "errors on the page");
      console.log(`ok ${name}`);
    } catch (error) {
      failed = true;
      console.error(`FAILED ${name}`);
      console.error(error);
    }
    await context.close();
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
