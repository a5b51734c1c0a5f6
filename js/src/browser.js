// Ciphora for browsers and their bundlers: both modules inlined, so that no
// bundler needs to copy a file and no page needs to serve one. Bundled into
// dist/browser.js (scripts/build-wasm.sh); the module with the wasm-simd128
// kernel path is taken where the engine validates it, the scalar one
// elsewhere, as index.js takes them.
import simd from "../wasm/ciphora-simd.wasm";
import scalar from "../wasm/ciphora.wasm";
import { bindCiphora } from "./core.js";
import { useCiphora } from "./bound.js";

useCiphora(await bindCiphora(await WebAssembly.compile(WebAssembly.validate(simd) ? simd : scalar)));

export * from "./operations.js";
