// Uses every function of the installed package on random data and text, and
// compares the results with the program: UsePackage.mjs PROGRAM.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  CiphoraError, check, decipher, decipherStream, encipher, encipherStream, newKey, parseKey, version,
} from "ciphora";

const program = process.argv[2];
const folder = mkdtempSync(join(tmpdir(), "ciphora-use-"));
const key = newKey();
writeFileSync(join(folder, "key"), `${key}\n`, { mode: 0o600 });

function programOutput(args, input) {
  writeFileSync(join(folder, "input"), input);
  const run = spawnSync(program, [...args, "-k", join(folder, "key"), "-o", "-", join(folder, "input")], {
    maxBuffer: 1 << 30,
  });
  assert.equal(run.status, 0, run.stderr.toString());
  return new Uint8Array(run.stdout);
}

async function through(transform, bytes) {
  const pieces = [];
  for (let at = 0; at < bytes.length; at += 1 + (at % 4093)) pieces.push(bytes.subarray(at, at + 1 + (at % 4093)));
  const chunks = [];
  for await (const chunk of ReadableStream.from(pieces).pipeThrough(transform)) chunks.push(chunk);
  return new Uint8Array(Buffer.concat(chunks));
}

const data = new Uint8Array(randomBytes(300_001));
const text = "Ein Brief, 一封信, a letter.\n".repeat(99);
const textBytes = new TextEncoder().encode(text);
const parsed = parseKey(`\ufeff${key}\r\n`);
assert.equal(String(parsed), key);

for (const [plain, given] of [[data, data], [textBytes, text]]) {
  const cipher = programOutput(["-e"], plain);
  assert.deepEqual(encipher(parsed, given), cipher);
  assert.deepEqual(encipher(key, given), cipher);
  assert.deepEqual(decipher(key, cipher), plain);
  assert.deepEqual(programOutput(["-d"], encipher(key, given)), plain);
  assert.deepEqual(await through(encipherStream(parsed), plain), cipher);
  assert.deepEqual(await through(decipherStream(key), cipher), plain);
  const checked = check(cipher);
  assert.equal(checked.sound, true);
  assert.equal(checked.codes, plain.length);
}
assert.throws(() => parseKey("000000000000000"), (e) => e instanceof CiphoraError && e.code === "key");
assert.throws(() => decipher(key, "no codes"), (e) => e instanceof CiphoraError && e.code === "no-cipher-text");
assert.equal(check("123\n").sound, false);
assert.match(version(), /^\d+\.\d+\.\d+$/);
console.log(`ciphora ${version()} installed and used: the program's bytes`);
