// The page's worker: it runs the cipher on files in pieces (File.stream()),
// so that the page stays responsive and a file of any size goes through in
// little memory; results go to a file of the origin's private file system,
// or where there is none into Blobs. The build puts the package's core.js before this text, and the
// modules' bytes (base64) in CIPHORA_MODULES.

const kBlobPart = 16 << 20; // output gathered into a Blob this much at a time
const kProgressEvery = 100; // milliseconds between progress reports

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const ciphoraReady = (async () => {
  const simd = decodeBase64(CIPHORA_MODULES.simd);
  const bytes = WebAssembly.validate(simd) ? simd : decodeBase64(CIPHORA_MODULES.scalar);
  return bindCiphora(await WebAssembly.compile(bytes));
})();

// Reads `blob` piece by piece, handing each to `take`, and reports progress.
async function readPieces(blob, id, take) {
  const reader = blob.stream().getReader();
  let done = 0;
  let reported = 0;
  for (;;) {
    const { done: finished, value } = await reader.read();
    if (finished) break;
    take(value);
    done += value.length;
    const now = performance.now();
    if (now - reported >= kProgressEvery) {
      reported = now;
      postMessage({ id, progress: done, total: blob.size });
    }
  }
  postMessage({ id, progress: done, total: blob.size });
}

// What a result gathers in any case: its size, and its first bytes, for a
// short result shown on the page.
class Gathered {
  size = 0;
  head = new Uint8Array(0);
  static kHead = 64 << 10;

  note(piece) {
    if (this.head.length < Gathered.kHead)
      this.head = concatenate([this.head, piece.subarray(0, Gathered.kHead - this.head.length)]);
    this.size += piece.length;
  }
}

// A result written to a file of the origin's private file system as it
// comes, so that memory stays flat whatever its size; the page gets the file.
class FileGatherer extends Gathered {
  #handle;
  #access;
  constructor(handle, access) {
    super();
    this.#handle = handle;
    this.#access = access;
  }
  // One result is kept: the last one's file goes when the next begins.
  static async open() {
    const folder = await navigator.storage.getDirectory();
    for await (const name of folder.keys()) if (name.startsWith("result-")) await folder.removeEntry(name);
    const handle = await folder.getFileHandle(`result-${Date.now()}`, { create: true });
    return new FileGatherer(handle, await handle.createSyncAccessHandle());
  }
  add(piece) {
    if (piece.length === 0) return;
    let written = 0;
    while (written < piece.length) written += this.#access.write(piece.subarray(written), { at: this.size + written });
    this.note(piece);
  }
  async blob() {
    this.#access.flush();
    this.#access.close();
    return this.#handle.getFile();
  }
  // After a failure: the file is let go, and goes when the next result begins.
  discard() {
    this.#access.close();
  }
}

// Where there is no such file system (a page opened from a file): the result
// copied out of the module's memory into Blobs, which the browser may keep
// on disk when they grow large.
class BlobGatherer extends Gathered {
  #parts = [];
  #partBytes = 0;
  #blobs = [];

  add(piece) {
    if (piece.length === 0) return;
    this.#parts.push(piece.slice());
    this.#partBytes += piece.length;
    this.note(piece);
    if (this.#partBytes >= kBlobPart) this.#seal();
  }
  #seal() {
    if (this.#parts.length === 0) return;
    this.#blobs.push(new Blob(this.#parts));
    this.#parts = [];
    this.#partBytes = 0;
  }
  async blob() {
    this.#seal();
    return new Blob(this.#blobs);
  }
  discard() {
    this.#blobs = [];
    this.#parts = [];
  }
}

async function openGatherer() {
  try {
    return await FileGatherer.open();
  } catch {
    return new BlobGatherer();
  }
}

async function run({ id, direction, key, blob }) {
  const ciphora = await ciphoraReady;
  const stream = ciphora.open(key, direction);
  try {
    const output = await openGatherer();
    try {
      await readPieces(blob, id, (piece) => stream.feedInto(piece, (out) => output.add(out)));
      output.add(stream.finish());
    } catch (error) {
      output.discard();
      throw error;
    }
    const result = { id, size: output.size, head: output.head, blob: await output.blob() };
    // The program's own warnings on what was deciphered, and whether they
    // say no more than that it is binary data, which the right key gives.
    if (direction === DECIPHER) {
      const judgement = stream.judgement();
      result.warnings = judgement.warnings;
      result.binaryData = judgement.binaryData && judgement.reducedCodes === 0 && judgement.unfinishedDigits === 0;
    }
    postMessage(result);
  } finally {
    stream.free();
  }
}

async function check({ id, key, blob }) {
  const ciphora = await ciphoraReady;
  const checker = ciphora.openChecker();
  const stream = key ? ciphora.open(key, DECIPHER) : null;
  try {
    // With a key, what the text deciphers to is judged on the way, as -t does.
    await readPieces(blob, id, (piece) => {
      checker.feed(piece);
      stream?.feedInto(piece, () => {});
    });
    const checked = checker.finish();
    let judgement = null;
    if (stream) {
      try {
        stream.finish();
        judgement = stream.judgement();
      } catch (error) {
        if (error.code !== "no-cipher-text") throw error;
      }
    }
    // The line of ciphora -t, and whether it fails the text as -t does.
    const failed = !checked.sound || (judgement !== null && !judgement.looksLikeText);
    postMessage({ id, report: ciphora.checkReport(checked, judgement), failed });
  } finally {
    checker.free();
    stream?.free();
  }
}

async function answer(message) {
  const { id, op } = message;
  switch (op) {
    case "newKey":
      return postMessage({ id, key: (await ciphoraReady).newKey() });
    case "parseKey": {
      const ciphora = await ciphoraReady;
      return postMessage({ id, key: String(ciphora.parseKey(message.text)) });
    }
    case "run":
      return run(message);
    case "check":
      return check(message);
    default:
      throw new Error(`no such work: ${op}`);
  }
}

onmessage = (event) => {
  answer(event.data).catch((error) =>
    postMessage({ id: event.data.id, error: { code: error.code ?? "failure", message: error.message } }),
  );
};
