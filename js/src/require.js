// Ciphora for require(): the package's operations on the module compiled and
// bound at once as the package is required, which Node allows at any size.
// Bundled into dist/index.cjs (scripts/build-wasm.sh); the module is the one
// index.js would take.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { bindCiphoraSync } from "./core.js";
import { useCiphora } from "./bound.js";

// dist/index.cjs lies beside the folder wasm/.
const moduleBytes = (name) => readFileSync(join(__dirname, "..", "wasm", name));

function compileBest() {
  const simd = moduleBytes("ciphora-simd.wasm");
  return new WebAssembly.Module(WebAssembly.validate(simd) ? simd : moduleBytes("ciphora.wasm"));
}

const environment = process.env.CIPHORA_KERNEL ? { CIPHORA_KERNEL: process.env.CIPHORA_KERNEL } : {};
useCiphora(bindCiphoraSync(compileBest(), environment));

export * from "./operations.js";
