// Makes the npm package's one module: the engine's module as emscripten wrote it, its
// WebAssembly written into it, then the package's own part (velmora.mjs), which hands
// the WebAssembly to the engine so that nothing is fetched or read from elsewhere.
//
// Usage: node make_module.mjs ENGINE.mjs ENGINE.wasm PART.mjs VERSION OUTPUT.mjs

import { readFileSync, writeFileSync } from "node:fs";

const [enginePath, wasmPath, partPath, version, outputPath] = process.argv.slice(2);
const exportLine = "export default VelmoraEngine;";
const engine = readFileSync(enginePath, "utf8").trimEnd();
if (!engine.endsWith(exportLine)) {
  throw new Error(`${enginePath} does not end in "${exportLine}"`);
}
const wasm = readFileSync(wasmPath).toString("base64");
writeFileSync(outputPath, [
  `// velmora ${version}: significant figures, counted by the Velmora program's engine.`,
  "// Made by make_module.mjs from the engine built with emscripten; not edited by hand.",
  engine.slice(0, -exportLine.length).trimEnd(),
  `const VELMORA_WASM_BINARY = Uint8Array.from(atob("${wasm}"), (c) => c.charCodeAt(0));`,
  readFileSync(partPath, "utf8"),
].join("\n"));
