// The page in a real browser, as people use it: typed into key by key, pasted into, saved,
// copied and printed from, each answer explained, opened from disk and from a server, with
// the keyboard alone and on a narrow screen, in its dark and its light colours, and with
// texts large enough that only a page that does little for each key keeps up. Every page
// is also watched for errors.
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
// and its count (and, when a row shows less of it, what a row shows).
const longToken = "1" + "0".repeat(9999) + ".";
const cases = [
  ["100", "[1]00", 1],
  ["2.50", "[2].[50]", 3],
  ["0.0050", "0.00[50]", 2],
  [".0050", ".00[50]", 2],
  ["1.0", "[1].[0]", 2],
  ["1200", "[12]00", 2],
  ["1200.", "[1200].", 4],
  ["007", "00[7]", 1],
  ["-0.0", "[-0].[0]", 3],
  ["-5", "[-5]", 2],
  ["1e5", "[1e5]", 3],
  ["+1.20E-3", "[+1].[20E-3]", 7],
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
  // A long token is shown in part, and counted whole; a row shows less of it still.
  [longToken, "[1" + "0".repeat(4095) + "] … and 5,905 bytes more", 10000,
   "[1" + "0".repeat(255) + "]"],
];
const inARow = ([, shown, count, rowShown]) => [rowShown ?? shown, count];
// Whatever the program takes for a space, and no more: form feeds and carriage returns
// too, but not the no-break space.
const separators = [" ", "\n", "\t", "  \n\n ", "\r\n", "\f", " \v "];
const joined = (tokens) =>
  tokens.map((token, i) => (i === 0 ? "" : separators[i % separators.length]) + token).join("");
// Each number with its count, as Save and Copy give them.
const resultsOf = (rows) =>
  "number\tsignificant figures\n" + rows.map(([token, count]) => `${token}\t${count}\n`).join("");

// A token as the page shows it: its marked characters in brackets.
function shownIn(element) {
  return Array.from(element.childNodes, (node) =>
    (node.nodeName === "MARK" ? `[${node.textContent}]` : node.textContent)).join("");
}

// The rows made now, in order: [the token with its marks in brackets, its count]. Each is
// also labelled with what it says.
function rowsOf(page) {
  return page.$$eval(".row", (rows) => rows
    .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
    .map((row) => {
      const shown = Array.from(row.querySelector(".token").childNodes, (node) =>
        (node.nodeName === "MARK" ? `[${node.textContent}]` : node.textContent)).join("");
      const count = Number(row.dataset.count);
      if (row.querySelector(".count").textContent !== String(count)) {
        throw new Error(`count shown for ${shown}`);
      }
      const label = row.getAttribute("aria-label");
      if (!label.endsWith(`: ${count.toLocaleString("en")} significant figure${count === 1 ? "" : "s"}`)) {
        throw new Error(`label of ${shown}: ${label}`);
      }
      return [shown, count];
    }));
}

// Every row, as the list is scrolled from its top to its end.
async function allRowsOf(page) {
  const rows = new Map();
  await page.locator("#answers").evaluate((list) => { list.scrollTop = 0; });
  for (;;) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    const indices = await page.$$eval(".row", (made) => made.map((row) => Number(row.dataset.index)));
    const shown = await rowsOf(page);
    indices.sort((a, b) => a - b).forEach((index, i) => rows.set(index, shown[i]));
    const atEnd = await page.locator("#answers").evaluate((list) => {
      const before = list.scrollTop;
      list.scrollTop += list.clientHeight;
      return list.scrollTop === before;
    });
    if (atEnd) break;
  }
  return Array.from(rows.keys()).sort((a, b) => a - b).map((index) => rows.get(index));
}

const summaryOf = (page) => page.locator("#summary").textContent();
// The chosen row: its label and place in the list, and whether the list shows it.
const chosenRow = (page) => page.locator(".row[aria-selected=true]").evaluate((row) => {
  const shown = row.getBoundingClientRect();
  const list = document.getElementById("answers").getBoundingClientRect();
  return { label: row.getAttribute("aria-label"), place: Number(row.getAttribute("aria-posinset")),
           inSight: shown.top >= list.top && shown.bottom <= list.bottom };
});
const announced = (page) => page.locator("#announce").textContent();

// Waits for `read(page)` to give `expected`, as the answers come in their own time.
async function settles(page, read, expected, what) {
  let seen;
  for (const deadline = Date.now() + 60_000; Date.now() < deadline;) {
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

async function savedText(page, press = () => page.locator("#save").click()) {
  const [download] = await Promise.all([page.waitForEvent("download"), press()]);
  assert.equal(download.suggestedFilename(), "significant-figures.tsv");
  return readFile(await download.path(), "utf8");
}

async function copiedText(page, answers) {
  await page.evaluate(() => navigator.clipboard.writeText(""));
  await page.locator("#copy").click();
  await settles(page, (p) => p.locator("#done").textContent(),
                `Copied ${answers} answers, tab-separated.`, "copied");
  return page.evaluate(() => navigator.clipboard.readText());
}

// A text of numbers from the table of cases (not the long one), `perLine` a line: `count`
// of them, or as many as make `bytes`.
function textOf({ count = Infinity, bytes = Infinity, perLine }) {
  const pieces = [];
  const rows = [];
  for (let i = 0, size = 0; i < count && size < bytes; ++i) {
    const [token, , answer] = cases[(i * 7919) % (cases.length - 1)];
    pieces.push(token, (i + 1) % perLine === 0 ? "\n" : " ");
    rows.push([token, answer]);
    size += new TextEncoder().encode(token).length + 1;
  }
  return { text: pieces.join(""), rows };
}

// How the box stands: its text's length, its cursor, and whether the cursor is in sight.
const boxState = (page) => page.locator("#numbers").evaluate((box) => ({
  length: box.value.length,
  cursor: box.selectionEnd,
  atTheEnd: box.scrollTop + box.clientHeight >= box.scrollHeight - 1,
}));

const groups = {
  // Each key is answered as it is typed, and so is each key taken back; the number at the
  // cursor is announced with its count.
  async typing(page) {
    await page.locator("#numbers").focus();
    const steps = [
      ["2", [["[2]", 1]]],
      [".", [["[2].", 1]]],
      ["5", [["[2].[5]", 2]]],
      ["0", [["[2].[50]", 3]], "2.50: 3 significant figures"],
      [" ", [["[2].[50]", 3]]],
      ["0", [["[2].[50]", 3], ["0", 0]]],
      [".", [["[2].[50]", 3], ["0.", 0]]],
      ["0", [["[2].[50]", 3], ["0.0", 0]]],
      ["0", [["[2].[50]", 3], ["0.00", 0]]],
      ["5", [["[2].[50]", 3], ["0.00[5]", 1]], "0.005: 1 significant figure"],
      ["0", [["[2].[50]", 3], ["0.00[50]", 2]], "0.0050: 2 significant figures"],
      ["Backspace", [["[2].[50]", 3], ["0.00[5]", 1]]],
      ["Enter", [["[2].[50]", 3], ["0.00[5]", 1]]],
      ["e", [["[2].[50]", 3], ["0.00[5]", 1], ["[e]", 1]]],
      ["x", [["[2].[50]", 3], ["0.00[5]", 1], ["[ex]", 2]]],
      ["i", [["[2].[50]", 3], ["0.00[5]", 1], ["[exi]", 3]]],
      ["t", [["[2].[50]", 3], ["0.00[5]", 1], ["[exit]", 4]]],
      ["Home", [["[2].[50]", 3], ["0.00[5]", 1], ["[exit]", 4]]],
      ["0", [["[2].[50]", 3], ["0.00[5]", 1], ["0[exit]", 4]], "0exit: 4 significant figures"],
      // The cursor taken back to the first number: it is announced again.
      ["Control+Home", [["[2].[50]", 3], ["0.00[5]", 1], ["0[exit]", 4]],
       "2.50: 3 significant figures"],
    ];
    for (const [key, rows, announcement] of steps) {
      await page.keyboard.press(key);
      await settles(page, rowsOf, rows, `after ${key}`);
      if (announcement !== undefined) await settles(page, announced, announcement, `after ${key}`);
    }
    assert.equal(await summaryOf(page), "3 numbers answered.");
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Delete");
    await settles(page, rowsOf, [], "after all is deleted");
    assert.equal(await summaryOf(page), "No numbers yet.");
    assert.ok(await page.locator("#save").isDisabled());
    assert.ok(await page.locator("#copy").isDisabled());
    assert.ok(await page.locator("#answers").isHidden());
  },

  // A table pasted at once: every count and every highlight, through the whole list; the
  // same saved and copied, each number with its count; then a text with a NUL byte, where
  // the program stops.
  async table(page) {
    await paste(page, joined(cases.map(([token]) => token)) + "\n");
    await settles(page, summaryOf, `${cases.length} numbers answered.`, "summary");
    assert.deepEqual(await allRowsOf(page), cases.map(inARow));
    const results = resultsOf(cases.map(([token, , count]) => [token, count]));
    assert.equal(await savedText(page), results);
    assert.equal(await copiedText(page, cases.length), results);

    await page.locator("#numbers").fill("12 0.0050\u000034 5");
    await settles(page, rowsOf, [["[12]", 2], ["0.00[50]", 2]], "up to the NUL byte");
    assert.match(await summaryOf(page), /^2 numbers answered\. The text stops at a NUL byte/);
  },

  // Choosing an answer (a click, the keyboard in the list, Enter) explains it character by
  // character, in the engine's words; characters other than digits and the point get a note.
  async explain(page) {
    const explained = [
      ["0.0050", "Why 0.0050 has 2 significant figures", [
        ["0", "does not count: a leading zero"],
        [".", "does not count: the first point"],
        ["0", "does not count: a zero after the point, before the first figure"],
        ["0", "does not count: a zero after the point, before the first figure"],
        ["[5]", "counts: a digit"],
        ["[0]", "counts: a zero after the first figure"]], null],
      ["1200", "Why 1200 has 2 significant figures", [
        ["[1]", "counts: a digit"],
        ["[2]", "counts: a digit"],
        ["0", "does not count: a trailing zero of a whole number"],
        ["0", "does not count: a trailing zero of a whole number"]], null],
      ["1200.", "Why 1200. has 4 significant figures", [
        ["[1]", "counts: a digit"],
        ["[2]", "counts: a digit"],
        ["[0]", "counts: a zero after the first figure"],
        ["[0]", "counts: a zero after the first figure"],
        [".", "does not count: the first point"]], null],
      ["+1.20E-3", "Why +1.20E-3 has 7 significant figures", [
        ["[+]", "counts: not a digit: counted as typed"],
        ["[1]", "counts: a digit"],
        [".", "does not count: the first point"],
        ["[2]", "counts: a digit"],
        ["[0]", "counts: a zero after the first figure"],
        ["[E]", "counts: not a digit: counted as typed"],
        ["[-]", "counts: not a digit: counted as typed"],
        ["[3]", "counts: a digit"]],
       "Counted as typed: +, E, -. The program counts every character as typed, not only " +
       "the digits; a textbook counts the figures alone."],
      ["1.2.3", "Why 1.2.3 has 4 significant figures", [
        ["[1]", "counts: a digit"],
        [".", "does not count: the first point"],
        ["[2]", "counts: a digit"],
        ["[.]", "counts: a point after the first: counted as typed"],
        ["[3]", "counts: a digit"]], /^Counted as typed: \.\. /],
      ["é\u00a0", "Why é\u00a0 has 4 significant figures", [
        ["[é]", "counts 2, one for each byte: not a digit: counted as typed"],
        ["[U+00A0]", "counts 2, one for each byte: not a digit: counted as typed"]],
       /^Counted as typed: é, U\+00A0\. /],
    ];
    const explanation = () => page.evaluate(() => {
      const why = document.getElementById("why");
      const shown = (element) => Array.from(element.childNodes, (node) =>
        (node.nodeName === "MARK" ? `[${node.textContent}]` : node.textContent)).join("");
      const note = why.querySelector(".why-note");
      return [document.getElementById("why-heading").textContent,
              Array.from(why.querySelectorAll("tbody tr"),
                         (row) => [shown(row.cells[0]), row.cells[1].textContent]),
              note.hidden ? null : note.textContent];
    });
    const matches = async ([, heading, rows, note], how) => {
      await settles(page, async () => (await explanation()).slice(0, 2), [heading, rows], how);
      const seen = (await explanation())[2];
      if (note instanceof RegExp) assert.match(seen, note, how); else assert.equal(seen, note, how);
    };
    await page.locator("#numbers").fill(explained.map(([token]) => token).join(" "));
    await settles(page, summaryOf, `${explained.length} numbers answered.`, "summary");

    // Clicked.
    await page.locator(".row", { hasText: "1200." }).click();
    await matches(explained[2], "clicked");
    assert.equal(await page.evaluate(() => document.activeElement.id), "answers");
    // The keyboard in the list: each row in turn.
    await page.keyboard.press("Home");
    for (const [i, answer] of explained.entries()) {
      if (i > 0) await page.keyboard.press("ArrowDown");
      await matches(answer, `row ${i} by the keyboard`);
      const active = await page.locator("#answers").getAttribute("aria-activedescendant");
      assert.equal(await page.locator(`#${active}`).getAttribute("aria-selected"), "true");
    }
    // Enter takes the keyboard to the explanation.
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.activeElement.id), "why-heading");
    // The cursor in the box chooses the number it is in.
    await page.locator("#numbers").focus();
    await page.keyboard.press("Control+Home");
    await matches(explained[0], "the cursor on the first number");
    for (let i = 0; i < "0.0050 12".length; ++i) await page.keyboard.press("ArrowRight");
    await matches(explained[1], "the cursor in the second number");
  },

  // A megabyte pasted at once: answered, the page usable again, the box showing its cursor
  // at the end of the paste and the list its last answer; the paste taken out with Ctrl+Z
  // and put back with Ctrl+Y; all of it saved; only the rows in sight made.
  async large(page) {
    const { text, rows } = textOf({ bytes: 1_000_000, perLine: 10 });
    await page.locator("#numbers").focus();
    await page.keyboard.type("7 ");
    await settles(page, summaryOf, "1 number answered.", "before the paste");
    await paste(page, text);
    const answeredSummary = `${(rows.length + 1).toLocaleString("en")} numbers answered.`;
    await settles(page, summaryOf, answeredSummary, "summary");
    await settles(page, (p) => p.locator("#box-note").textContent(),
                  `Pasted ${text.length.toLocaleString("en")} characters. ` +
                  "Undo (Ctrl+Z) takes the paste out again.", "note");
    assert.deepEqual(await boxState(page), { length: text.length + 2, cursor: text.length + 2, atTheEnd: true });
    // The answer at the cursor, the last, is chosen and in sight.
    const [lastToken, lastCount] = rows.at(-1);
    assert.deepEqual(await chosenRow(page), {
      label: `${lastToken}: ${lastCount} significant figure${lastCount === 1 ? "" : "s"}`,
      place: rows.length + 1, inSight: true });
    assert.ok(await page.locator(".row").count() < 100, "only the rows in sight are made");
    assert.equal(await savedText(page), resultsOf([["7", 1], ...rows]));

    await page.locator("#numbers").focus();
    await page.keyboard.press("Control+Z");
    await settles(page, summaryOf, "1 number answered.", "the paste taken out");
    await settles(page, boxState, { length: 2, cursor: 2, atTheEnd: true }, "the box after Ctrl+Z");
    await page.keyboard.press("Control+Y");
    await settles(page, summaryOf, answeredSummary, "the paste put back");
    await settles(page, boxState, { length: text.length + 2, cursor: text.length + 2, atTheEnd: true },
                  "the box after Ctrl+Y");

    // The page takes keys again: a number typed at the end is answered.
    await page.keyboard.type(" 2.50");
    await settles(page, summaryOf, `${(rows.length + 2).toLocaleString("en")} numbers answered.`,
                  "typed after the paste");
    await settles(page, chosenRow, { label: "2.50: 3 significant figures", place: rows.length + 2,
                                     inSight: true }, "the number typed");
  },

  // 20,000 answers, one a line: the keys that touch all of them (Ctrl+A, typing over it
  // all and Ctrl+Z, Backspace) answered right, and the list scrolled through to its end,
  // while only the rows in sight are ever made.
  async many(page) {
    const { text, rows } = textOf({ count: 20_000, perLine: 1 });
    await paste(page, `${text}2.50`);
    const answered = "20,001 numbers answered.";
    await settles(page, summaryOf, answered, "pasted");
    assert.ok(await page.locator(".row").count() < 100, "only the rows in sight are made");
    await page.keyboard.press("Control+A");
    assert.deepEqual(await page.locator("#numbers").evaluate((box) =>
      [box.selectionStart, box.selectionEnd]), [0, text.length + 4]);
    await page.keyboard.type("5");
    await settles(page, rowsOf, [["[5]", 1]], "typed over all of it");
    await page.keyboard.press("Control+Z");
    await settles(page, summaryOf, answered, "the typing taken back");
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Backspace");
    await settles(page, chosenRow, { label: "2.5: 2 significant figures", place: 20_001,
                                     inSight: true }, "Backspace");
    assert.equal(await summaryOf(page), answered);

    // The list, from the keyboard, to its end and back; its rows stay few.
    await page.locator("#answers").focus();
    await page.keyboard.press("End");
    await settles(page, async (p) => (await chosenRow(p)).place, 20_001, "End");
    assert.ok((await chosenRow(page)).inSight, "End");
    await page.keyboard.press("PageUp");
    await settles(page, async (p) => (await chosenRow(p)).inSight, true, "PageUp");
    assert.ok((await chosenRow(page)).place < 20_001 - 5, "PageUp");
    await page.keyboard.press("Home");
    await settles(page, chosenRow, { label: `${rows[0][0]}: ${rows[0][1]} significant figure${rows[0][1] === 1 ? "" : "s"}`,
                                     place: 1, inSight: true }, "Home");
    assert.ok(await page.locator(".row").count() < 100, "only the rows in sight are made");
    const wheel = await page.locator("#answers").boundingBox();
    await page.mouse.move(wheel.x + 20, wheel.y + 20);
    await page.mouse.wheel(0, 5000);
    await settles(page, async (p) => (await p.$$eval(".row", (made) => made.some((row) => {
      const box = row.getBoundingClientRect();
      const list = document.getElementById("answers").getBoundingClientRect();
      return Number(row.dataset.index) > 100 && box.top >= list.top && box.bottom <= list.bottom;
    }))), true, "rows made where the wheel took the list");
  },

  // From disk and from a server, nothing is asked of the network: the page is all the
  // browser fetches (the counter's module is written in its script). Its policy lets no
  // script or styles run but its own.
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
        // A script runs as it is put in, and styles apply at once, where they are allowed.
        const allowed = await opened.evaluate(() => {
          const script = document.createElement("script");
          script.textContent = "window.ran = true;";
          const style = document.createElement("style");
          style.textContent = "body { display: none; }";
          document.body.append(script, style);
          const applied = getComputedStyle(document.body).display === "none";
          script.remove();
          style.remove();
          return { script: window.ran === true, style: applied };
        });
        assert.deepEqual(allowed, { script: false, style: false }, url);
      }
    } finally {
      server.close();
    }
  },

  // With the keyboard alone, on a screen 320 pixels wide, in either colour scheme: every
  // control reached and shown in focus, the answers right under the box and the rules
  // after them, nothing wider than the screen, and every text in contrast enough with
  // what is behind it.
  async access(page) {
    await page.setViewportSize({ width: 320, height: 640 });
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "numbers");
    await page.keyboard.insertText(joined(cases.slice(0, 8).map(([token]) => token)));
    await settles(page, summaryOf, "8 numbers answered.", "summary");
    // On a phone, the first screen holds the box and the first answers; the rules come
    // after the answers.
    const place = (selector) => page.locator(selector).first().evaluate((element) => {
      const box = element.getBoundingClientRect();
      return { top: box.top + scrollY, bottom: box.bottom + scrollY };
    });
    const box = await place("#numbers");
    const firstRow = await place(".row");
    assert.ok(box.bottom < firstRow.top, "the answers under the box");
    assert.ok(firstRow.bottom <= 640, `the first answer on the first screen: ${firstRow.bottom}`);
    assert.ok((await place("#why")).bottom < (await place(".rules")).top, "the rules after the answers");

    const order = [];
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press("Tab");
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, ["round-to", "save", "copy", "answers"]);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await savedText(page, () => page.keyboard.press("Enter")),
                 resultsOf(cases.slice(0, 8).map(([token, , count]) => [token, count])));
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.activeElement.id), "why-heading");

    for (const colorScheme of ["dark", "light"]) {
      await page.emulateMedia({ colorScheme });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 320),
                `${colorScheme}: as narrow as the screen`);
      assert.deepEqual(await page.evaluate(lowContrasts), [], `${colorScheme}: contrast`);
      for (const control of ["numbers", "round-to", "save", "answers", "why-heading"]) {
        await page.locator(`#${control}`).focus();
        assert.deepEqual(await page.evaluate(lowContrasts), [],
                         `${colorScheme}: ${control} in focus`);
      }
    }
    // A disabled button looks it.
    await page.locator("#numbers").fill("");
    await settles(page, summaryOf, "No numbers yet.", "emptied");
    const looks = (id) => page.locator(`#${id}`).evaluate((button) => {
      const style = getComputedStyle(button);
      return [style.color, style.borderStyle, style.backgroundColor];
    });
    const enabled = await page.locator("#why-heading").evaluate(() => {
      const button = document.createElement("button");
      document.body.append(button);
      const style = getComputedStyle(button);
      const looks = [style.color, style.borderStyle, style.backgroundColor];
      button.remove();
      return looks;
    });
    assert.notDeepEqual(await looks("save"), enabled);
    assert.deepEqual(await page.evaluate(lowContrasts), [], "contrast with the buttons disabled");
  },

  // On a phone's screen, 360 by 740: an answer chosen in the list, by a tap or the keys,
  // brings its explanation into view, below the list; one chosen by the cursor in the box
  // leaves the box where it is.
  async phone(page) {
    await page.setViewportSize({ width: 360, height: 740 });
    const tokens = cases.slice(0, 12).map(([token]) => token);
    await page.locator("#numbers").fill(tokens.join("\n"));
    await settles(page, summaryOf, "12 numbers answered.", "summary");
    const inView = (selector) => page.locator(selector).evaluate((element) => {
      const box = element.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight;
    });
    const boxTop = () => page.locator("#numbers").evaluate((box) => box.getBoundingClientRect().top);
    // The cursor in the box: the explanation follows it, the page does not move.
    await page.locator("#numbers").focus();
    const before = await boxTop();
    for (const key of ["Control+Home", "ArrowDown", "ArrowDown", "End"]) {
      await page.keyboard.press(key);
      await settles(page, () => page.locator("#why").isVisible(), true, `after ${key}`);
      assert.equal(await boxTop(), before, `the box stays where it is after ${key}`);
    }
    // Tapped in the list, then moved through with the keys: the explanation in view.
    for (const [i, token] of [[3, tokens[3]], [7, tokens[7]]]) {
      await page.evaluate(() => scrollTo(0, 0));
      await page.locator(`#answer-${i}`).click();
      await settles(page, () => page.locator("#why-heading").textContent(),
                    `Why ${token} has ${cases[i][2]} significant figure${cases[i][2] === 1 ? "" : "s"}`,
                    `row ${i} tapped`);
      assert.ok(await inView("#why-heading"), `row ${i} tapped: the explanation's heading in view`);
      assert.ok(await inView(".why-table"), `row ${i} tapped: its table in view`);
    }
    await page.evaluate(() => scrollTo(0, 0));
    await page.keyboard.press("ArrowDown");
    await settles(page, () => inView("#why-heading"), true, "ArrowDown in the list");
  },

  // "Round to" rounds every answer as the typing goes, each beside its count and a number's
  // own figures where they are not the count; a chosen answer's rounding is explained step
  // by step; Save and Copy carry the rounded column under a header that names it. The
  // field is reached by the keyboard from the box, labelled, and its changes announced.
  async round(page) {
    const box = page.locator("#numbers");
    const field = page.locator("#round-to");
    await box.focus();
    await page.keyboard.type("1204 9.99 +1.20E-3 0.0995 2.5 n/a");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "round-to");
    assert.equal(await page.evaluate(() => document.getElementById("round-to").labels[0].textContent),
                 "Round to");
    const rounded = (p) => p.$$eval(".row", (rows) => rows
      .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
      .map((row) => [row.querySelector(".count").textContent, row.querySelector(".own")?.textContent ?? null,
                     row.querySelector(".rounded")?.textContent ?? null]));
    assert.deepEqual(await rounded(page), [["4", null, null], ["3", null, null], ["7", null, null],
                                           ["3", null, null], ["2", null, null], ["3", null, null]]);
    await page.keyboard.type("2");
    await settles(page, rounded, [
      ["4", "", "1200"], ["3", "", "10."], ["7", " as typed, 3 as a number", "+1.2E-3"],
      ["3", "", "0.10"], ["2", "", "2.5"], ["3", "", "not a number"]], "rounded to 2");
    await settles(page, (p) => p.locator("#round-note").textContent(),
                  "Every answer is rounded to 2 figures.", "announced");
    assert.equal(await page.locator(".list-head .rounded-head").textContent(), "Rounded to 2 figures");
    assert.equal(await page.locator("#answer-2").getAttribute("aria-label"),
                 "+1.20E-3: 7 significant figures as typed, 3 as a number; rounded to 2 figures: +1.2E-3");
    assert.deepEqual(await page.evaluate(lowContrasts), []);

    // Typed into the box again: the new answer is rounded too.
    await box.focus();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(" 999");
    await settles(page, (p) => rounded(p).then((rows) => rows[6]), ["3", "", "1.0e3"], "typed after");

    // Each rounding explained, in the engine's account of it.
    const steps = (p) => p.$$eval("#why-round li", (items) => items.map((item) => item.textContent));
    const heading = (p) => p.locator("#why-round h4").textContent();
    await page.locator("#answer-1").click();
    assert.equal(await heading(page), "9.99 rounded to 2 figures: 10.");
    assert.deepEqual(await steps(page), [
      "The 2 figures kept start at its first digit that is not a zero: 9.9.",
      "The next digit, 9, decides: with the digits after it, it is half or more of the last " +
      "figure kept, so that figure goes up by one.",
      "Every figure kept is a 9: the carry goes through 2 nines, each now a 0, into a new first " +
      "digit, 1, and the figures end a place higher.",
      "Written with a point after it, 10.: its last figure is a zero at the ones, which a whole " +
      "number does not count; the point makes it count."]);
    await page.keyboard.press("ArrowUp");
    assert.equal(await heading(page), "1204 rounded to 2 figures: 1200");
    assert.match((await steps(page))[1], /^The next digit, 0, decides: .* less than half/);
    assert.match((await steps(page))[2], /^Written with 2 zeros after its figures/);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.match((await steps(page))[0], /^As typed, it has 7 significant figures; as a number, 3 figures/);
    assert.match((await steps(page)).at(-1), /^Written in scientific form, as it was given/);
    await page.keyboard.press("End");
    await field.fill("3");
    await settles(page, heading, "999 rounded to 3 figures: 999", "all kept");
    await page.locator("#answer-0").click();
    await settles(page, heading, "1204 rounded to 3 figures: 1.20e3", "exponent");
    assert.match((await steps(page)).at(-1), /^Written in scientific form, 1\.20e3: its last figure is a zero above the ones/);
    await page.locator("#answer-4").click();
    assert.deepEqual(await steps(page), ["It has 2 figures, all of them kept, and 1 zero added to make 3 figures.",
      "Written down to the hundredths, after a point: there every figure counts, trailing zeros too."]);
    await page.locator("#answer-5").click();
    assert.equal(await heading(page), "n/a is not rounded");

    // Saved and copied with the rounded column, named.
    const results = "number\tsignificant figures\trounded to 3 figures\n1204\t4\t1.20e3\n9.99\t3\t9.99\n" +
      "+1.20E-3\t7\t+1.20E-3\n0.0995\t3\t0.0995\n2.5\t2\t2.50\nn/a\t3\t\n999\t3\t999\n";
    assert.equal(await savedText(page), results);
    assert.equal(await copiedText(page, 7), results);

    // Not a number of figures: nothing is rounded, and the field says why; empty: no rounding.
    await field.fill("0");
    await settles(page, (p) => p.locator("#round-note").textContent(),
                  "Round to takes a whole number of figures, 1 or more: nothing is rounded.", "refused");
    assert.equal(await page.locator(".row .rounded").count(), 0);
    assert.ok(await page.locator("#why-round").isHidden());
    await field.fill("");
    await settles(page, (p) => p.locator("#round-note").textContent(), "", "cleared");
    assert.equal(await page.locator(".row .rounded").count(), 0);
    assert.equal(await savedText(page), resultsOf([["1204", 4], ["9.99", 3], ["+1.20E-3", 7], ["0.0995", 3],
                                                   ["2.5", 2], ["n/a", 3], ["999", 3]]));
    // Narrow, the rows still fit the screen.
    await field.fill("2");
    await page.setViewportSize({ width: 360, height: 740 });
    const overflow = await page.locator("#answers").evaluate((list) => list.scrollWidth - list.clientWidth);
    assert.equal(overflow, 0);
    assert.deepEqual(await page.evaluate(lowContrasts), []);
  },

  // On paper: every answer, not only the rows in sight, with its count and its significant
  // figures in bold and underlined; no box, no buttons, no list made for the screen.
  async print(page) {
    const { text, rows } = textOf({ count: 1500, perLine: 10 });
    const tokens = cases.map(([token]) => token);
    await page.locator("#numbers").fill(`${text} ${joined(tokens)}`);
    await settles(page, summaryOf, `${(1500 + cases.length).toLocaleString("en")} numbers answered.`,
                  "summary");
    await page.emulateMedia({ media: "print" });
    await page.evaluate(() => dispatchEvent(new Event("beforeprint")));
    const printed = await page.$$eval("#printed li", (items) => items.map((item) => [
      Array.from(item.querySelector(".token").childNodes, (node) =>
        (node.nodeName === "MARK" ? `[${node.textContent}]` : node.textContent)).join(""),
      Number(item.querySelector(".count").textContent)]));
    assert.equal(printed.length, 1500 + cases.length);
    assert.deepEqual(printed.slice(1500), cases.map(([, shown, count]) => [shown, count]));
    assert.deepEqual(printed.slice(0, 1500).map(([, count]) => count), rows.map(([, count]) => count));
    const looks = await page.evaluate(() => {
      const shown = (selector) => Array.from(document.querySelectorAll(selector)).some(
        (element) => element.getClientRects().length > 0);
      const mark = getComputedStyle(document.querySelector("#printed mark"));
      return {
        box: shown("#numbers"), buttons: shown("button"), list: shown("#answers"),
        printed: shown("#printed li"), bold: Number(mark.fontWeight) >= 700,
        underlined: mark.textDecorationLine.includes("underline"),
        background: mark.backgroundColor,
      };
    });
    assert.deepEqual(looks, { box: false, buttons: false, list: false, printed: true, bold: true,
                              underlined: true, background: "rgba(0, 0, 0, 0)" });
    await page.evaluate(() => dispatchEvent(new Event("afterprint")));
    assert.equal(await page.locator("#printed li").count(), 0);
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
    if (element.getClientRects().length === 0) continue;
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
