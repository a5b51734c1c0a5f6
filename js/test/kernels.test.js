// The wasm-simd128 kernel path against the scalar one, in the module that
// has both and against the module that has only the scalar path: texts that
// cross the runs of the key schedule, pieces that start inside a line, and
// cipher text whose lines stop being canonical halfway.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { bindCiphora, ENCIPHER, DECIPHER } from "ciphora/core";
import { seededBytes, wasmFile } from "./support.js";

const key = "117032209004188";

describe("kernel paths", () => {
  let simd;
  let forcedScalar;
  let scalar;
  before(async () => {
    const simdModule = await WebAssembly.compile(wasmFile("ciphora-simd.wasm"));
    simd = await bindCiphora(simdModule);
    forcedScalar = await bindCiphora(simdModule, { CIPHORA_KERNEL: "scalar" });
    scalar = await bindCiphora(await WebAssembly.compile(wasmFile("ciphora.wasm")));
  });

  it("are the ones asked for", () => {
    assert.equal(simd.kernelPath(), "simd128");
    assert.equal(forcedScalar.kernelPath(), "scalar");
    assert.equal(scalar.kernelPath(), "scalar");
  });

  // Past the first run of C3..C5 (65536 positions), C2 stepping every 256.
  const plain = seededBytes(140_017, 21);

  it("encipher alike, from any offset", () => {
    const expected = scalar.encipher(key, plain);
    assert.deepEqual(simd.encipher(key, plain), expected);
    assert.deepEqual(forcedScalar.encipher(key, plain), expected);
    for (const cut of [1, 13, 20, 319, 65_530]) {
      const stream = simd.open(key, ENCIPHER);
      const joined = Buffer.concat([stream.feed(plain.subarray(0, cut)), stream.feed(plain.subarray(cut)), stream.finish()]);
      stream.free();
      assert.deepEqual(joined, Buffer.from(expected), `cut at ${cut}`);
    }
  });

  it("decipher alike, canonical lines or not", () => {
    const canonical = new TextDecoder().decode(scalar.encipher(key, plain));
    const lines = canonical.split("\r\n");
    lines[500] += "\n"; // a line feed between two lines
    lines[1200] = `256${lines[1200].slice(3)}`; // a code above 255
    lines[2100] = lines[2100].slice(1); // a digit short: codes shift
    lines[4000] += "x"; // a character that is no digit
    for (const text of [canonical, lines.join("\r\n")]) {
      const expected = scalar.decipher(key, text);
      assert.deepEqual(simd.decipher(key, text), expected);
      assert.deepEqual(forcedScalar.decipher(key, text), expected);
    }
    assert.deepEqual(simd.decipher(key, canonical), plain);
  });

  it("decipher pieces that cut lines alike", () => {
    const cipher = scalar.encipher(key, plain);
    for (const cut of [1, 61, 62, 63, 4000]) {
      const stream = simd.open(key, DECIPHER);
      const joined = Buffer.concat([stream.feed(cipher.subarray(0, cut)), stream.feed(cipher.subarray(cut)), stream.finish()]);
      stream.free();
      assert.deepEqual(joined, Buffer.from(plain), `cut at ${cut}`);
    }
  });
});
