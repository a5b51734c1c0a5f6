// The page's worker: it runs the cipher on files in pieces (File.stream()),
// so that the page stays responsive and a file of any size goes through in
// little memory; results are gathered as Blobs, which the browser may keep
// on disk. The build puts the package's core.js before this text, and the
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

// Output pieces, copied out of the module's memory into Blobs.
class BlobGatherer {
  #parts = [];
  #partBytes = 0;
  #blobs = [];
  size = 0;
  // The first bytes, for a short result shown on the page.
  head = new Uint8Array(0);
  static kHead = 64 << 10;

  add(piece) {
    if (piece.length === 0) return;
    if (this.head.length < BlobGatherer.kHead) {
      const more = piece.subarray(0, BlobGatherer.kHead - this.head.length);
      this.head = concatenate([this.head, more]);
    }
    this.#parts.push(piece.slice());
    this.#partBytes += piece.length;
    this.size += piece.length;
    if (this.#partBytes >= kBlobPart) this.#seal();
  }
  #seal() {
    if (this.#parts.length === 0) return;
    this.#blobs.push(new Blob(this.#parts));
    this.#parts = [];
    this.#partBytes = 0;
  }
  blob(type) {
    this.#seal();
    return new Blob(this.#blobs, { type });
  }
}

async function run({ id, direction, key, blob }) {
  const ciphora = await ciphoraReady;
  const stream = ciphora.open(key, direction);
  try {
    const output = new BlobGatherer();
    await readPieces(blob, id, (piece) => stream.feedInto(piece, (out) => output.add(out)));
    output.add(stream.finish());
    const result = { id, size: output.size, head: output.head };
    if (direction === DECIPHER) {
      result.notes = stream.notes();
      result.verdict = stream.verdict();
    }
    result.blob = output.blob(direction === ENCIPHER ? "text/plain" : "application/octet-stream");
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
    const result = { id, check: checker.finish() };
    if (stream) {
      try {
        stream.finish();
        result.verdict = stream.verdict();
      } catch (error) {
        if (error.code !== "no-cipher-text") throw error;
      }
    }
    postMessage(result);
  } finally {
    checker.free();
    stream?.free();
  }
}

async function answer(message) {
  const { id, op } = message;
  switch (op) {
    case "newKey":
      return postMessage({ id, key: newKey() });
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
