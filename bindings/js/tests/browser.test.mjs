// The installed package in a browser (headless chromium, as the page's tests drive it):
// a page imports the module from a server and answers as node does, and the module
// fetches nothing else, under a policy that lets it fetch nothing.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";

import { count, countAll, explain, places, version } from "velmora";

import { programCounts, source } from "./oracle.mjs";

const { launchBrowser, errorsOf } =
    await import(pathToFileURL(path.join(source, "tests", "web", "browser.mjs")));
const chromium = process.env.VELMORA_CHROMIUM;
const module = readFileSync(path.join(process.cwd(), "node_modules", "velmora", "velmora.mjs"));

const text = "2.50 0.0050\t1200 é\n0.0😀 1.0";
const page = `<!doctype html>
<meta charset="utf-8">
<link rel="icon" href="data:,">
<script type="module">
import { count, countAll, explain, places, version } from "./velmora.mjs";
const text = ${JSON.stringify(text)};
const found = places(text);
window.answers = {
  version,
  counts: Array.from(countAll(text)),
  bytes: Array.from(countAll(new TextEncoder().encode(text))),
  starts: Array.from(found.starts),
  ends: Array.from(found.ends),
  count: count("0.0050"),
  explain: Array.from(explain("0.50😀")),
};
</script>`;

test("loads in a browser from one file and answers as under node", async () => {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    // Scripts from this server alone, WebAssembly compiled, and nothing fetched (the icon
    // is the page's own, written in it).
    response.setHeader("Content-Security-Policy",
                       "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; img-src data:");
    if (request.url === "/") {
      response.setHeader("Content-Type", "text/html; charset=utf-8");
      response.end(page);
    } else if (request.url === "/velmora.mjs") {
      response.setHeader("Content-Type", "text/javascript");
      response.end(module);
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const browser = await launchBrowser(chromium);
  try {
    const tab = await browser.newPage();
    const errors = errorsOf(tab);
    await tab.goto(`http://127.0.0.1:${server.address().port}/`);
    await tab.waitForFunction(() => window.answers !== undefined, null, { timeout: 30000 });
    const answers = await tab.evaluate(() => window.answers);
    const found = places(text);
    assert.deepEqual(answers, {
      version,
      counts: programCounts(text),
      bytes: programCounts(text),
      starts: Array.from(found.starts),
      ends: Array.from(found.ends),
      count: count("0.0050"),
      explain: Array.from(explain("0.50😀")),
    });
    assert.deepEqual(Array.from(countAll(text)), answers.counts);
    assert.deepEqual(errors, []);
    assert.deepEqual(requests, ["/", "/velmora.mjs"]);
  } finally {
    await browser.close();
    server.close();
  }
});
