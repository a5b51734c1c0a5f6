// The package through require(), as a CommonJS program of Node 20 loads it:
// the same operations as import gives, on the same bytes.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { describe, it } from "node:test";

import * as imported from "ciphora";
import { seededBytes } from "./support.js";

const required = createRequire(import.meta.url)("ciphora");
const KEY = "117032209004188";

describe("require()", () => {
  it("gives every operation that import gives", () => {
    assert.deepEqual(Object.keys(required).sort(), Object.keys(imported).sort());
  });

  it("enciphers and deciphers as import does, and says a wrong key alike", () => {
    const plain = seededBytes(100_000, 11);
    const cipher = required.encipher(KEY, plain);
    assert.deepEqual(cipher, imported.encipher(KEY, plain));
    assert.deepEqual(required.decipher(KEY, cipher), plain);
    const letter = "Dear Bob,\r\nthe meeting moves to Thursday at ten.\r\n".repeat(8);
    assert.deepEqual(
      required.decipherJudged("118032209004188", imported.encipher(KEY, letter)).judgement,
      imported.decipherJudged("118032209004188", imported.encipher(KEY, letter)).judgement,
    );
    assert.equal(required.kernelPath(), imported.kernelPath());
  });

  it("raises its own CiphoraError with the code", () => {
    assert.throws(() => required.parseKey("000111222333444"), (error) => error instanceof required.CiphoraError && error.code === "key");
  });

  it("takes the keys and knows the errors of the copy that import gave", () => {
    const plain = seededBytes(1000, 12);
    const importedKey = imported.parseKey(KEY);
    const requiredKey = required.parseKey(KEY);
    assert.deepEqual(required.encipher(importedKey, plain), imported.encipher(requiredKey, plain));
    assert.ok(importedKey instanceof required.Key && requiredKey instanceof imported.Key);
    assert.throws(() => required.parseKey("000111222333444"), (error) => error instanceof imported.CiphoraError);
    assert.throws(() => imported.parseKey("000111222333444"), (error) => error instanceof required.CiphoraError);
    assert.ok(!({ values: [1, 2, 3, 4, 5] } instanceof imported.Key) && !(new Error("x") instanceof imported.CiphoraError));
  });
});
