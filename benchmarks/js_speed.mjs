// The JavaScript package's speed, one call on 64 MiB, beside the native
// kernels' (cipher_benchmarks): enciphering in plain text bytes a second,
// deciphering in cipher text bytes a second, as cipher_benchmarks counts
// them. The table goes to standard output, every sample to standard error.
//
//   node benchmarks/js_speed.mjs CIPHER_BENCHMARKS [RUNS]
import { execFileSync } from "node:child_process";

import { decipher, encipher, kernelPath, parseKey } from "../js/src/index.js";

const [nativeBenchmarks, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 7);
const key = parseKey("117032209004188");
const size = 64 << 20;

// Printable text, as cipher_benchmarks enciphers.
const plain = new Uint8Array(size);
for (let i = 0, state = 1; i < size; ++i) {
  state = (Math.imul(state, 1103515245) + 12345) >>> 0;
  plain[i] = 32 + ((state >>> 16) % 95);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Seconds of each call, after one that warms the engine up.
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

const cipher = encipher(key, plain);
const encipherSeconds = timed(() => encipher(key, plain));
const decipherSeconds = timed(() => decipher(key, cipher));
console.error(`js ${kernelPath()} encipher seconds: ${encipherSeconds.map((s) => s.toFixed(4)).join(" ")}`);
console.error(`js ${kernelPath()} decipher seconds: ${decipherSeconds.map((s) => s.toFixed(4)).join(" ")}`);

const output = execFileSync(nativeBenchmarks, [
  "--benchmark_filter=BM_(Encipher|DecipherCanonical)/(avx2|scalar)$", `--benchmark_repetitions=${runs}`,
  "--benchmark_format=json",
], { encoding: "utf8", maxBuffer: 1 << 26 });
const native = {};
for (const run of JSON.parse(output).benchmarks) {
  if (run.run_type !== "iteration") continue;
  (native[run.run_name] ??= []).push(run.bytes_per_second / 1e9);
}
for (const [name, rates] of Object.entries(native))
  console.error(`native ${name} GB/s: ${rates.map((r) => r.toFixed(2)).join(" ")}`);

const js = {
  encipher: median(encipherSeconds.map((s) => size / s / 1e9)),
  decipher: median(decipherSeconds.map((s) => cipher.length / s / 1e9)),
};
const avx2 = {
  encipher: median(native["BM_Encipher/avx2"] ?? [NaN]),
  decipher: median(native["BM_DecipherCanonical/avx2"] ?? [NaN]),
};
const scalar = {
  encipher: median(native["BM_Encipher/scalar"] ?? [NaN]),
  decipher: median(native["BM_DecipherCanonical/scalar"] ?? [NaN]),
};
console.log(`| direction | package (${kernelPath()}), 64 MiB, one call | native AVX2 kernel | ratio | native scalar kernel |`);
console.log("|---|---|---|---|---|");
for (const direction of ["encipher", "decipher"]) {
  console.log(`| ${direction} | ${js[direction].toFixed(2)} GB/s | ${avx2[direction].toFixed(2)} GB/s | ` +
    `${(js[direction] / avx2[direction]).toFixed(2)} x | ${scalar[direction].toFixed(2)} GB/s |`);
}
