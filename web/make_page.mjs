// Makes the page, one file that holds everything: the template with the version, and the
// page's script with the JavaScript module written in place of its import from "velmora",
// so that the two are one module script. The page's policy allows that script and the
// template's styles alone, by their SHA-256.
//
// Usage: node make_page.mjs TEMPLATE.html MODULE.mjs PAGE.js VERSION OUTPUT.html

import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

const [templatePath, modulePath, scriptPath, version, outputPath] = process.argv.slice(2);
const module = readFileSync(modulePath, "utf8").trim();
const script = readFileSync(scriptPath, "utf8").trim();

const importLine = /^import \{([^}]*)\} from "velmora";$/m;
const imported = script.match(importLine);
if (imported === null) throw new Error(`${scriptPath} has no import from "velmora"`);
const exported = new Set(Array.from(module.matchAll(/^export (?:const|function) (\w+)/gm),
                                    (match) => match[1]));
for (const name of imported[1].split(",").map((name) => name.trim())) {
  if (!exported.has(name)) throw new Error(`${modulePath} exports no ${name}`);
}
// The module's own names are the page's: its script keeps its own inside a function.
const code = script.replace(importLine, () => module);
// Either would end the <script> element early, or change how its end is found.
if (/<\/script|<!--/i.test(code)) throw new Error("The script holds </script or <!--");

let page = readFileSync(templatePath, "utf8")
  .replaceAll("@VELMORA_DISPLAY_VERSION@", version)
  .replace("@VELMORA_PAGE_SCRIPT@", () => code);
const only = (pattern, what) => {
  const found = Array.from(page.matchAll(pattern));
  if (found.length !== 1) throw new Error(`${templatePath} has ${found.length} ${what}, not one`);
  return found[0][1];
};
const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const scriptHash = hash(only(/<script\b[^>]*>([\s\S]*?)<\/script>/g, "scripts"));
const styleHash = hash(only(/<style\b[^>]*>([\s\S]*?)<\/style>/g, "style elements"));
page = page.replace("@VELMORA_SCRIPT_HASH@", scriptHash).replace("@VELMORA_STYLE_HASH@", styleHash);
mkdirSync(path.dirname(outputPath), { recursive: true });
writeFileSync(outputPath, page);
