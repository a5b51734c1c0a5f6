// Ciphora for JavaScript: the module is loaded and bound here, once, when
// the package is imported (top-level await). The module with the
// wasm-simd128 kernel path is taken where the engine validates it, the
// scalar one elsewhere.
import { bindCiphora, CiphoraError, Key } from "./core.js";

const isNode = typeof process === "object" && process.versions?.node !== undefined;

async function moduleBytes(name) {
  const url = new URL(`../wasm/${name}`, import.meta.url);
  if (isNode) {
    const { readFile } = await import("node:fs/promises");
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function compileBest() {
  const simd = await moduleBytes("ciphora-simd.wasm");
  if (WebAssembly.validate(simd)) return WebAssembly.compile(simd);
  return WebAssembly.compile(await moduleBytes("ciphora.wasm"));
}

// CIPHORA_KERNEL forces a kernel path under Node, as it does for the program.
const environment = isNode && process.env.CIPHORA_KERNEL ? { CIPHORA_KERNEL: process.env.CIPHORA_KERNEL } : {};
const ciphora = await bindCiphora(await compileBest(), environment);

/** A new key's fifteen digits from the platform's random source: five groups, each uniform in 1 to 255. */
export const newKey = () => ciphora.newKey();
/** Reads a key as the program reads a key file. */
export const parseKey = (text) => ciphora.parseKey(text);
/** Enciphers bytes or a string (UTF-8) into the program's cipher text. */
export const encipher = (key, data) => ciphora.encipher(key, data);
/** Deciphers cipher text, also when an editor or a shell re-encoded it. */
export const decipher = (key, cipher) => ciphora.decipher(key, cipher);
/** A TransformStream of Uint8Array that enciphers. */
export const encipherStream = (key) => ciphora.encipherStream(key);
/** The plain text with the program's judgement of it, { plain, judgement }: judgement.warnings says a wrong key. */
export const decipherJudged = (key, cipher) => ciphora.decipherJudged(key, cipher);
/** A TransformStream of Uint8Array that deciphers; its `judgement` promise settles once the whole text has passed. */
export const decipherStream = (key) => ciphora.decipherStream(key);
/** Checks cipher text as ciphora -t does. */
export const check = (cipher) => ciphora.check(cipher);
/** The line ciphora -t says after a file's name, with what the text deciphers to when a judgement is given. */
export const checkReport = (result, judgement) => ciphora.checkReport(result, judgement);
/** Judges deciphered text as the program does before it asks "wrong key?". */
export const judgeText = (key, plain) => ciphora.judgeText(key, plain);
/** The version of libciphora in the module. */
export const version = () => ciphora.version();
/** The kernel path of the module: "simd128" or "scalar". */
export const kernelPath = () => ciphora.kernelPath();

export { CiphoraError, Key };
