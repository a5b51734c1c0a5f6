// The page's speed and memory in headless Chromium: files of each size given
// (MiB) enciphered and deciphered through the page as a person would, timed
// from the click to the result, and the browser's peak memory (the resident
// memory of all its processes, shared pages counted once (PSS), sampled
// every 100 ms, beside what it held before the first file). The result of each
// round is checked against the original. Needs build-wasm/site and web's
// tools (scripts/build-wasm.sh).
//
//   node benchmarks/page_speed.mjs [MIB...]     default: 256 1024
import { createHash } from "node:crypto";
import { createReadStream, createWriteStream, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";

import { downloadFrom, launchBrowser, serveSite } from "../web/test/browser.js";

const sizes = process.argv.slice(2).map(Number);
if (sizes.length === 0) sizes.push(256, 1024);
const keyText = "117032209004188";
// Large files and results live in memory-backed storage where there is some.
const folder = mkdtempSync(join(readdirSync("/dev").includes("shm") ? "/dev/shm" : "/tmp", "ciphora-page-speed-"));

// The memory of the processes started with `profile`: the sum of their
// proportional set sizes, which count a page shared by several once.
function browserMemory(profile) {
  let total = 0;
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(profile)) continue;
      const pss = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (pss) total += Number(pss[1]) * 1024;
    } catch {
      // A process that ended between the listing and the reading.
    }
  }
  return total;
}

async function writeRandomFile(path, size) {
  const out = createWriteStream(path);
  const block = new Uint8Array(1 << 20);
  for (let done = 0; done < size; done += block.length) {
    for (let i = 0; i < block.length; i += 65536) crypto.getRandomValues(block.subarray(i, i + 65536));
    if (!out.write(block)) await new Promise((resolve) => out.once("drain", resolve));
  }
  await new Promise((resolve, reject) => out.end((error) => (error ? reject(error) : resolve())));
}

function digestOf(path) {
  return new Promise((resolve, reject) => {
    const hash = createHash("sha256");
    createReadStream(path).on("data", (d) => hash.update(d)).on("end", () => resolve(hash.digest("hex"))).on("error", reject);
  });
}

const server = await serveSite();
const browser = await launchBrowser();
const page = await browser.context.newPage();
await page.goto(`${server.origin}/`);
await page.getByLabel("Key", { exact: true }).fill(keyText);

const idle = browserMemory(browser.profile);
let peak = 0;
const sampler = setInterval(() => {
  peak = Math.max(peak, browserMemory(browser.profile));
}, 100);

// Runs one direction on `path`; its seconds and where the result was saved.
async function through(button, path) {
  await page.getByLabel("File", { exact: true }).setInputFiles(path);
  const start = performance.now();
  await page.getByRole("button", { name: button, exact: true }).click();
  await page.waitForFunction(() => document.querySelector("main").getAttribute("aria-busy") === "false", null, {
    timeout: 0,
    polling: 50,
  });
  const seconds = (performance.now() - start) / 1000;
  // Random bytes deciphered do not look like text: only a failure stops.
  const done = await page.locator("#status").textContent();
  if (!done.startsWith(`${button}ed`)) throw new Error(`${button}: ${await page.locator("#warning").textContent()}`);
  const saved = await downloadFrom(page, () => page.getByRole("button", { name: "Download", exact: true }).click(), folder);
  return { seconds, saved };
}

const rows = [];
try {
  for (const mib of sizes) {
    const size = mib * 2 ** 20;
    const original = join(folder, `random-${mib}.bin`);
    await writeRandomFile(original, size);
    peak = 0;
    const enciphered = await through("Encipher", original);
    const deciphered = await through("Decipher", enciphered.saved.path);
    const same = (await digestOf(deciphered.saved.path)) === (await digestOf(original));
    rows.push({ mib, encipher: enciphered.seconds, decipher: deciphered.seconds, peak, same });
    console.error(`${mib} MiB: encipher ${enciphered.seconds.toFixed(1)} s, decipher ${deciphered.seconds.toFixed(1)} s, ` +
      `peak ${(peak / 2 ** 20).toFixed(0)} MiB, round trip ${same ? "equal" : "DIFFERENT"}`);
    for (const path of [original, enciphered.saved.path, deciphered.saved.path]) rmSync(path, { force: true });
  }
} finally {
  clearInterval(sampler);
  await browser.close();
  await server.close();
  rmSync(folder, { recursive: true, force: true });
}

console.log(`The browser held ${(idle / 2 ** 20).toFixed(0)} MiB with the page open, before the first file.`);
console.log("| file | encipher | decipher | browser's peak memory | round trip |");
console.log("|---|---|---|---|---|");
for (const row of rows) {
  console.log(`| ${row.mib} MiB | ${row.encipher.toFixed(1)} s (${(row.mib / row.encipher).toFixed(0)} MiB/s) | ` +
    `${row.decipher.toFixed(1)} s (${(row.mib / row.decipher).toFixed(0)} MiB/s of plain text) | ` +
    `${(row.peak / 2 ** 20).toFixed(0)} MiB | ${row.same ? "equal" : "different"} |`);
}
if (rows.some((row) => !row.same)) process.exitCode = 1;
