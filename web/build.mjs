// Builds the page into one file, OUT/index.html: its style, its script, and
// the worker with the package's core and both WebAssembly modules inlined, so
// that it needs nothing else, served or opened from a file.
//   node web/build.mjs WASM_FOLDER OUT
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [wasmFolder, out] = process.argv.slice(2);
if (!wasmFolder || !out) throw new Error("usage: node web/build.mjs WASM_FOLDER OUT");
const here = new URL(".", import.meta.url);
const read = (path) => readFileSync(new URL(path, here), "utf8");

const modules = {
  scalar: readFileSync(join(wasmFolder, "ciphora.wasm")).toString("base64"),
  simd: readFileSync(join(wasmFolder, "ciphora-simd.wasm")).toString("base64"),
};
// A file:// page may start a classic worker from a Blob but no module
// worker: the package's core goes in as a script, its declarations without
// their "export" (core.js imports nothing).
function asScript(module) {
  const script = module.replace(/^export \{[^}]*\};\n/gm, "").replace(/^export (?=class |function |async function |const )/gm, "");
  if (/^\s*(export|import)\b/m.test(script)) throw new Error("core.js has an import or export that a script cannot hold");
  return script;
}

const workerSource = [
  asScript(read("../js/src/core.js")),
  `const CIPHORA_MODULES = ${JSON.stringify(modules)};`,
  read("worker.js"),
].join("\n");

const pieces = { STYLE: read("page.css"), WORKER: workerSource, PAGE: read("page.js") };
let page = read("index.html");
for (const [name, text] of Object.entries(pieces)) {
  // A script or style that held its own end tag would end early.
  if (/<\/(script|style)/i.test(text)) throw new Error(`${name} holds an end tag`);
  page = page.replace(`/*${name}*/`, () => text);
}
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "index.html"), page);
