// What the tests share: the native program they compare with, and data.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../..", import.meta.url));

/** The ciphora program built beside the package, or CIPHORA_PROGRAM. */
export const program = process.env.CIPHORA_PROGRAM ?? join(root, "build", "main", "ciphora");

/** Runs the program on `input` with the key text `key`; its standard output, status and messages, and the name it gave the input (gone after the run). */
export function runProgram(args, { key, input }) {
  const folder = mkdtempSync(join(tmpdir(), "ciphora-js-"));
  try {
    const keyFile = join(folder, "key");
    const inputFile = join(folder, "input");
    writeFileSync(keyFile, key ?? "001001001001001\n", { mode: 0o600 });
    writeFileSync(inputFile, input ?? "");
    const withFiles = args.map((a) => (a === "KEY" ? keyFile : a === "INPUT" ? inputFile : a));
    const run = spawnSync(program, withFiles, { stdio: ["ignore", "pipe", "pipe"], maxBuffer: 1 << 30 });
    if (run.error) throw run.error;
    return { status: run.status, stdout: new Uint8Array(run.stdout), stderr: run.stderr.toString(), inputFile };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export function nativeEncipher(key, plain) {
  const run = runProgram(["-e", "-k", "KEY", "-o", "-", "INPUT"], { key, input: plain });
  if (run.status !== 0) throw new Error(`ciphora -e failed: ${run.stderr}`);
  return run.stdout;
}

export function nativeDecipher(key, cipher) {
  const run = runProgram(["-d", "-k", "KEY", "-o", "-", "INPUT"], { key, input: cipher });
  if (run.status !== 0) throw new Error(`ciphora -d failed: ${run.stderr}`);
  return run.stdout;
}

/** Random bytes from a seed, the same on every run. */
export function seededBytes(size, seed) {
  const bytes = new Uint8Array(size);
  let state = seed >>> 0 || 1;
  for (let i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

/** Cuts `bytes` into pieces of sizes from 0 to `largest` drawn from `seed`. */
export function piecesOf(bytes, seed, largest) {
  let state = seed >>> 0 || 1;
  const pieces = [];
  for (let at = 0; at < bytes.length; ) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    const size = Math.min(bytes.length - at, (state >>> 8) % (largest + 1));
    pieces.push(bytes.subarray(at, at + size));
    at += size;
  }
  return pieces;
}

export async function throughStream(transform, pieces) {
  let next = 0;
  const readable = new ReadableStream({
    pull(controller) {
      if (next < pieces.length) controller.enqueue(pieces[next++]);
      else controller.close();
    },
  });
  const chunks = [];
  for await (const chunk of readable.pipeThrough(transform)) {
    if (!(chunk instanceof Uint8Array)) throw new TypeError("a stream gave no Uint8Array");
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

export const wasmFile = (name) => readFileSync(new URL(`../wasm/${name}`, import.meta.url));
