// The JavaScript package's speed beside the native program's scalar path,
// in one run: one call of the package (a Uint8Array in, a new Uint8Array
// out) against `ciphora -e|-d -k KEY -o OUT IN` with CIPHORA_KERNEL=scalar,
// file to file, on each SIZE MiB of printable text. Median seconds of RUNS,
// after one run that warms each up; the table goes to standard output, every
// sample to standard error. Beside them, the time to fill a new Uint8Array
// of the result's size once: the first touch of fresh memory, which no one
// call that returns a new array escapes, and which some virtual machines make
// far dearer than the copy itself.
//
//   node benchmarks/js_speed.mjs CIPHORA RUNS SIZE_MIB...
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { decipher, encipher, kernelPath, parseKey } from "../js/src/index.js";

const [program, runsText, ...sizes] = process.argv.slice(2);
const runs = Number(runsText);
const keyDigits = "117032209004188";
const key = parseKey(keyDigits);

// Printable text, as cipher_benchmarks enciphers.
function printable(size) {
  const plain = new Uint8Array(size);
  for (let i = 0, state = 1; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    plain[i] = 32 + ((state >>> 16) % 95);
  }
  return plain;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Seconds of each call, after one that warms it up.
function timed(call) {
  call();
  const seconds = [];
  for (let run = 0; run < runs; ++run) {
    const start = performance.now();
    call();
    seconds.push((performance.now() - start) / 1000);
  }
  return seconds;
}

const work = mkdtempSync(join(tmpdir(), "ciphora-js-speed-"));
try {
  const keyFile = join(work, "key");
  writeFileSync(keyFile, `${keyDigits}\n`, { mode: 0o600 });
  const native = (option, input, output) => () => {
    const run = spawnSync(program, [option, "-q", "-k", keyFile, "-o", output, input], {
      env: { ...process.env, CIPHORA_KERNEL: "scalar" },
      stdio: "inherit",
    });
    if (run.status !== 0) throw new Error(`${program} ${option} ended with ${run.status}`);
  };

  const rows = [];
  for (const mib of sizes.map(Number)) {
    const plain = printable(mib << 20);
    const cipher = encipher(key, plain);
    const plainFile = join(work, "plain");
    const cipherFile = join(work, "cipher");
    writeFileSync(plainFile, plain);
    writeFileSync(cipherFile, cipher);
    const fresh = (size) => () => new Uint8Array(size).fill(0x30);
    const samples = {
      encipher: {
        js: timed(() => encipher(key, plain)),
        native: timed(native("-e", plainFile, join(work, "out"))),
        fresh: timed(fresh(cipher.length)),
      },
      decipher: {
        js: timed(() => decipher(key, cipher)),
        native: timed(native("-d", cipherFile, join(work, "out"))),
        fresh: timed(fresh(plain.length)),
      },
    };
    for (const [direction, { js, native: program, fresh: memory }] of Object.entries(samples)) {
      const said = (seconds) => seconds.map((s) => s.toFixed(3)).join(" ");
      console.error(`${mib} MiB ${direction}, package (${kernelPath()}) seconds: ${said(js)}`);
      console.error(`${mib} MiB ${direction}, program (scalar) seconds: ${said(program)}`);
      console.error(`${mib} MiB ${direction}, fresh result memory seconds: ${said(memory)}`);
      rows.push({ mib, direction, js: median(js), native: median(program), fresh: median(memory) });
    }
  }
  console.log(`| text | direction | package (${kernelPath()}), one call | program, scalar path | package / program | fresh result memory alone |`);
  console.log("|---|---|---:|---:|---:|---:|");
  for (const { mib, direction, js, native: program, fresh } of rows) {
    console.log(`| ${mib} MiB | ${direction} | ${js.toFixed(3)} s | ${program.toFixed(3)} s | ` +
      `${(js / program).toFixed(2)} x | ${fresh.toFixed(3)} s |`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
