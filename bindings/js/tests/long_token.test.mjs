// One token of 100 MB, counted in the module's memory as it stood before: the text is
// handed to the engine a piece at a time, and the token is carried in a few numbers.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";

import { programCounts } from "./oracle.mjs";

const length = 100_000_000;

test("a 100 MB token in constant memory", () => {
  // In a process of its own, so that what it held before is known: the most memory it
  // held while counting, less what it held with the token made.
  const script = `
    import { countAll, places } from "velmora";
    const token = "1" + "0".repeat(${length - 3}) + ".5";
    token.substring(1, 2);  // made flat, as it is read
    const before = process.memoryUsage().rss;
    let most = before;
    const answers = [Array.from(countAll(token)), Array.from(places(token).ends)];
    most = Math.max(most, process.memoryUsage().rss);
    console.log(JSON.stringify({ answers, grownMiB: Math.round((most - before) / 2 ** 20) }));
  `;
  const result = spawnSync(process.execPath, ["--input-type=module", "-e", script],
                           { encoding: "utf8", maxBuffer: 1 << 20 });
  assert.equal(result.status, 0, result.stderr);
  const { answers, grownMiB } = JSON.parse(result.stdout);
  const expected = programCounts("1" + "0".repeat(length - 3) + ".5");
  assert.deepEqual(answers, [expected, [length]]);
  assert.ok(grownMiB < 48, `counting a 100 MB token took ${grownMiB} MiB more`);
});
