// The installed package from a CommonJS program: RequirePackage.cjs PROGRAM.
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const { mkdtempSync, writeFileSync } = require("node:fs");
const { tmpdir } = require("node:os");
const { join } = require("node:path");

const { decipher, encipher, newKey } = require("ciphora");

const folder = mkdtempSync(join(tmpdir(), "ciphora-require-"));
const key = newKey();
writeFileSync(join(folder, "key"), `${key}\n`, { mode: 0o600 });
const text = "Dear reader,\r\nrequired, not imported.\r\n";
writeFileSync(join(folder, "input"), text);
const run = spawnSync(process.argv[2], ["-e", "-k", join(folder, "key"), "-o", "-", join(folder, "input")]);
assert.equal(run.status, 0, run.stderr.toString());
assert.deepEqual(encipher(key, text), new Uint8Array(run.stdout));
assert.equal(new TextDecoder().decode(decipher(key, run.stdout)), text);
console.log("require(\"ciphora\") works as the program does");
