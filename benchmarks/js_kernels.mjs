// The cipher kernels alone in each WebAssembly module: a stream fed 64 MiB
// of printable text, its output not copied, best of 5 after one that warms
// the engine up; the module with simd128 on its own path and forced to the
// scalar one, and the scalar module of engines without SIMD.
//
//   node benchmarks/js_kernels.mjs      (after scripts/build-wasm.sh)
import { readFileSync } from "node:fs";

import { DECIPHER, ENCIPHER, bindCiphoraSync } from "../js/src/core.js";

const size = 64 << 20;
const plain = new Uint8Array(size);
for (let i = 0, state = 1; i < size; ++i) {
  state = (Math.imul(state, 1103515245) + 12345) >>> 0;
  plain[i] = 32 + ((state >>> 16) % 95);
}

const module = (name) => new WebAssembly.Module(readFileSync(new URL(`../js/wasm/${name}`, import.meta.url)));
const variants = [
  ["module with simd128", module("ciphora-simd.wasm"), {}],
  ["module with simd128, CIPHORA_KERNEL=scalar", module("ciphora-simd.wasm"), { CIPHORA_KERNEL: "scalar" }],
  ["scalar module", module("ciphora.wasm"), {}],
];

// The best seconds of a call.
function best(call) {
  call();
  let fastest = Infinity;
  for (let run = 0; run < 5; ++run) {
    const start = performance.now();
    call();
    fastest = Math.min(fastest, (performance.now() - start) / 1000);
  }
  return fastest;
}

console.log("| module | path | encipher (MB/s of text) | decipher (MB/s of codes) |");
console.log("|---|---|---:|---:|");
for (const [name, compiled, environment] of variants) {
  const ciphora = bindCiphoraSync(compiled, environment);
  const key = ciphora.parseKey("117032209004188");
  const cipher = ciphora.encipher(key, plain);
  const through = (direction, data) => () => {
    const stream = ciphora.open(key, direction);
    stream.feedInto(data, () => {});
    stream.finish();
    stream.free();
  };
  const encipher = size / best(through(ENCIPHER, plain)) / 1e6;
  const decipher = cipher.length / best(through(DECIPHER, cipher)) / 1e6;
  console.log(`| ${name} | ${ciphora.kernelPath()} | ${encipher.toFixed(0)} | ${decipher.toFixed(0)} |`);
}
