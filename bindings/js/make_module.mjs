// Makes the npm package's two entries, the same module for `import` and for `require()`:
// the engine's factory as emscripten wrote it, its WebAssembly written into it, the engine
// started, then the package's own part (velmora.mjs), which hands the engine bytes, so that
// nothing is fetched or read from elsewhere.
// - velmora.mjs, an ES module: the engine compiled as browsers want it, without waiting
//   (a top-level await);
// - velmora.cjs, a CommonJS module: the engine compiled at once, as node allows, with no
//   await at all, its exports those of the part.
//
// Usage: node make_module.mjs ENGINE.js ENGINE.wasm PART.mjs VERSION OUTPUT.mjs OUTPUT.cjs

import { readFileSync, writeFileSync } from "node:fs";

const [enginePath, wasmPath, partPath, version, esmPath, cjsPath] = process.argv.slice(2);
// The factory, without what emscripten writes after it to export it in a module system.
const whole = readFileSync(enginePath, "utf8");
const start = whole.indexOf("var VelmoraEngine = (");
const end = whole.lastIndexOf("})();");
if (start < 0 || end < start) throw new Error(`${enginePath} holds no factory VelmoraEngine`);
const engine = whole.slice(start, end + "})();".length);
const wasm = readFileSync(wasmPath).toString("base64");
const part = readFileSync(partPath, "utf8");
const exported = Array.from(part.matchAll(/^export (?:const|function) (\w+)/gm), (match) => match[1]);

const header = [
  `// velmora ${version}: significant figures, counted by the Velmora program's engine.`,
  "// Made by make_module.mjs from the engine built with emscripten; not edited by hand.",
];
const binary = `const VELMORA_WASM_BINARY = Uint8Array.from(atob("${wasm}"), (c) => c.charCodeAt(0));`;

writeFileSync(esmPath, [
  ...header,
  engine,
  binary,
  "const engine = await VelmoraEngine({ wasmBinary: VELMORA_WASM_BINARY });",
  part,
].join("\n"));

writeFileSync(cjsPath, [
  ...header,
  '"use strict";',
  engine,
  binary,
  "// Compiled and started before the factory returns: the engine is ready at once.",
  "const engine = {",
  "  instantiateWasm(imports, receiveInstance) {",
  "    const instance = new WebAssembly.Instance(new WebAssembly.Module(VELMORA_WASM_BINARY), imports);",
  "    receiveInstance(instance);",
  "    return instance.exports;",
  "  },",
  "};",
  "VelmoraEngine(engine);",
  part.replace(/^export (const|function) /gm, "$1 "),
  `module.exports = { ${exported.join(", ")} };`,
].join("\n"));
