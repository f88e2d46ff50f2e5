// The package from CommonJS: require("velmora") gives the module that import gives, ready
// at once, with the same answers.
"use strict";

const assert = require("node:assert/strict");
const { readFileSync } = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");

const velmora = require("velmora");

test("require() gives the module import gives, ready at once", async () => {
  const imported = await import("velmora");
  assert.deepEqual(Object.keys(velmora).sort(), Object.keys(imported).sort());
  assert.equal(velmora.version, imported.version);
  for (const text of ["100 2.50 0.0050 1.0", "é0 😀1.0\t-007\n0.000", "1\u00000"]) {
    assert.deepEqual(velmora.countAll(text), imported.countAll(text), text);
    assert.deepEqual(velmora.places(text), imported.places(text), text);
    assert.deepEqual(velmora.explainAll(text), imported.explainAll(text), text);
  }
  assert.equal(velmora.count("0.0050"), 2);
  assert.deepEqual(velmora.roundEach(["9.99", "n/a", "1204"], 2), imported.roundEach(["9.99", "n/a", "1204"], 2));
  assert.equal(velmora.round("2.5", 1, { roundingMode: "halfEven" }), "2");
  assert.equal(velmora.countNumber("-1.20E-3"), 3);
  assert.deepEqual(velmora.explain("0.50"), ["LEADING_ZERO", "POINT", "DIGIT", "DIGIT"]);
  assert.equal(velmora.isSignificant(velmora.Reason.DIGIT), true);
});

test("the CommonJS entry is named in exports, and waits for nothing", () => {
  const installed = path.join(process.cwd(), "node_modules", "velmora");
  const manifest = JSON.parse(readFileSync(path.join(installed, "package.json"), "utf8"));
  const entry = manifest.exports["."].require.default;
  assert.equal(require.resolve("velmora"), path.join(installed, entry));
  assert.doesNotMatch(readFileSync(path.join(installed, entry), "utf8"), /^\s*(const|let|var) \w+ = await\b/m);
});
