// Ciphora for JavaScript: the module is loaded and bound here, once, when
// the package is imported (top-level await). The module with the
// wasm-simd128 kernel path is taken where the engine validates it, the
// scalar one elsewhere.
import { bindCiphora } from "./core.js";
import { useCiphora } from "./bound.js";

const isNode = typeof process === "object" && process.versions?.node !== undefined;

// Each module's address written out whole, as tools that follow
// new URL(..., import.meta.url) to its file expect.
const kModules = {
  simd: new URL("../wasm/ciphora-simd.wasm", import.meta.url),
  scalar: new URL("../wasm/ciphora.wasm", import.meta.url),
};

async function moduleBytes(url) {
  if (isNode) {
    const { readFile } = await import("node:fs/promises");
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function compileBest() {
  const simd = await moduleBytes(kModules.simd);
  if (WebAssembly.validate(simd)) return WebAssembly.compile(simd);
  return WebAssembly.compile(await moduleBytes(kModules.scalar));
}

// CIPHORA_KERNEL forces a kernel path under Node, as it does for the program.
const environment = isNode && process.env.CIPHORA_KERNEL ? { CIPHORA_KERNEL: process.env.CIPHORA_KERNEL } : {};
useCiphora(await bindCiphora(await compileBest(), environment));

export * from "./operations.js";
