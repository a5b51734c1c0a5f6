// The binding of libciphora's WebAssembly module: keys, the cipher in one
// call and in pieces, checks and verdicts, over the C interface of
// include/ciphora/ciphora.h. It imports nothing, so that a page can run it
// in a worker built from its text alone; index.js loads the module for
// Node and browsers.

/** A failure of the cipher; `code` names it ("key", "no-cipher-text", ...). */
// A Node program may hold two copies of this file, one import()ed and one
// require()d; their keys and errors are taken for one another's by these
// marks, which every copy finds in the global symbol registry.
const kKeyMark = Symbol.for("ciphora.Key");
const kErrorMark = Symbol.for("ciphora.CiphoraError");
const marked = (mark) => (value) => typeof value === "object" && value !== null && value[mark] === true;

export class CiphoraError extends Error {
  constructor(code, message) {
    super(message);
    this.name = "CiphoraError";
    this.code = code;
  }
  get [kErrorMark]() {
    return true;
  }
  static [Symbol.hasInstance] = marked(kErrorMark);
}

// The result codes of the C interface, by the names errors carry.
const kErrorNames = {
  1: "argument",
  2: "key",
  3: "capacity",
  4: "no-cipher-text",
  5: "memory",
  8: "state",
};

const ENCIPHER = 0;
const DECIPHER = 1;

// Plain text is taken this much at a time, so that the module's memory stays
// small whatever the size of a text.
const kPiece = 1 << 20;
// A line of cipher text as the cipher writes it: twenty codes and CR LF.
const kCodesPerLine = 20;
const kLineLength = 3 * kCodesPerLine + 2;

const kEncodingNames = ["bytes", "UTF-8 with a byte-order mark", "UTF-16LE with a byte-order mark",
  "UTF-16BE with a byte-order mark"];

const utf8 = new TextEncoder();

/** Bytes of a Uint8Array, another view or buffer, or a string (as UTF-8). */
export function bytesOf(data) {
  if (typeof data === "string") return utf8.encode(data);
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  throw new TypeError("expected a Uint8Array, an ArrayBuffer, a view of one, or a string");
}

/** A key: five values from 1 to 255, written as fifteen digits. */
export class Key {
  #values;
  constructor(values) {
    const list = Array.from(values);
    if (list.length !== 5 || list.some((v) => !Number.isInteger(v) || v < 1 || v > 255))
      throw new CiphoraError("key", "a key is five values from 1 to 255");
    this.#values = Object.freeze(list);
  }
  /** The five values. */
  get values() {
    return this.#values;
  }
  /** The fifteen digits. */
  toString() {
    return this.#values.map((v) => String(v).padStart(3, "0")).join("");
  }
  toJSON() {
    return this.toString();
  }
  // Logs show no key.
  [Symbol.for("nodejs.util.inspect.custom")]() {
    return "Key { *************** }";
  }
  get [kKeyMark]() {
    return true;
  }
  static [Symbol.hasInstance] = marked(kKeyMark);
}

// The system calls that wasi-libc makes in the module: the environment
// (CIPHORA_KERNEL chooses a kernel path, as for the program), random bytes
// and an exit.
function systemCalls(memoryOf, environment) {
  const entries = Object.entries(environment).map(([name, value]) => utf8.encode(`${name}=${value}\0`));
  const unsupported = () => 52; // ENOSYS: the module has no files
  return {
    environ_sizes_get(countAt, sizeAt) {
      const view = new DataView(memoryOf().buffer);
      view.setUint32(countAt, entries.length, true);
      view.setUint32(sizeAt, entries.reduce((sum, e) => sum + e.length, 0), true);
      return 0;
    },
    environ_get(pointersAt, textAt) {
      const memory = memoryOf();
      const view = new DataView(memory.buffer);
      const bytes = new Uint8Array(memory.buffer);
      for (const [i, entry] of entries.entries()) {
        view.setUint32(pointersAt + 4 * i, textAt, true);
        bytes.set(entry, textAt);
        textAt += entry.length;
      }
      return 0;
    },
    // The module's random source (new keys): the platform's.
    random_get(at, size) {
      const bytes = new Uint8Array(memoryOf().buffer, at, size);
      // getRandomValues fills at most 65536 bytes a call.
      for (let done = 0; done < size; done += 65536) globalThis.crypto.getRandomValues(bytes.subarray(done, done + 65536));
      return 0;
    },
    fd_write: unsupported,
    fd_seek: unsupported,
    fd_close: unsupported,
    proc_exit(status) {
      throw new WebAssembly.RuntimeError(`the cipher module exited with status ${status}`);
    },
  };
}

/**
 * Instantiates a compiled libciphora module (WebAssembly.Module) and binds
 * its functions. `environment` is what the module's getenv sees.
 */
export async function bindCiphora(module, environment = {}) {
  compiledModule(module);
  const calls = systemCallsOf(environment);
  return started(await WebAssembly.instantiate(module, calls.imports), calls);
}

/** The same at once, where the host instantiates modules of any size at once (Node; not a browser's main thread). */
export function bindCiphoraSync(module, environment = {}) {
  compiledModule(module);
  const calls = systemCallsOf(environment);
  return started(new WebAssembly.Instance(module, calls.imports), calls);
}

// The module's bytes, or anything else, would fail deep in the engine with
// words that say nothing of what to do.
function compiledModule(module) {
  if (!(module instanceof WebAssembly.Module))
    throw new TypeError("bindCiphora takes a compiled WebAssembly.Module (WebAssembly.compile of the module's bytes)");
}

// The system calls of an instance, which reach its memory once it has one.
function systemCallsOf(environment) {
  const calls = { memory: null };
  calls.imports = { wasi_snapshot_preview1: systemCalls(() => calls.memory, environment) };
  return calls;
}

function started(instance, calls) {
  calls.memory = instance.exports.memory;
  instance.exports._initialize();
  return new Ciphora(instance.exports);
}

// A block of the module's memory, grown on demand and kept for later calls.
class Block {
  #c;
  #size = 0;
  address = 0;
  constructor(c) {
    this.#c = c;
  }
  // At least `size` bytes.
  reserve(size) {
    if (size <= this.#size) return this.address;
    if (this.address) this.#c.free(this.address);
    this.address = 0;
    this.#size = 0;
    const address = this.#c.malloc(Math.max(size, 64)) >>> 0;
    if (address === 0) throw new CiphoraError("memory", "out of memory");
    this.address = address;
    this.#size = size;
    return address;
  }
}

class Ciphora {
  #c;
  #scratch; // the key, the sizes written, results
  #input;
  #output;
  #streams;

  constructor(exports) {
    this.#c = exports;
    this.#scratch = new Block(exports);
    this.#scratch.reserve(256);
    this.#input = new Block(exports);
    this.#output = new Block(exports);
    // Streams and checkers that were dropped unfreed (checkers as negative handles).
    this.#streams = new FinalizationRegistry((handle) =>
      handle < 0 ? exports.ciphora_checker_free(-handle) : exports.ciphora_stream_free(handle),
    );
  }

  #bytes() {
    return new Uint8Array(this.#c.memory.buffer);
  }
  #view() {
    return new DataView(this.#c.memory.buffer);
  }
  #text(address) {
    const bytes = this.#bytes();
    let end = address;
    while (bytes[end] !== 0) ++end;
    return new TextDecoder().decode(bytes.subarray(address, end));
  }

  // Throws the CiphoraError of a result code.
  #raise(result) {
    if (result === 0) return;
    throw new CiphoraError(kErrorNames[result] ?? "unknown", this.#text(this.#c.ciphora_error_text(result) >>> 0));
  }

  // Runs a call into the module; a trap (memory that could not grow) is a
  // CiphoraError too.
  #call(body) {
    try {
      return body();
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError)
        throw new CiphoraError("memory", `the cipher module failed: ${error.message}`);
      throw error;
    }
  }

  // Copies `data` into the module's input block.
  #place(data) {
    const address = this.#input.reserve(data.length);
    this.#bytes().set(data, address);
    return address;
  }

  // The key's values in the scratch block, from a Key or its text.
  #keyAt(key) {
    const parsed = key instanceof Key ? key : this.parseKey(key);
    const at = this.#scratch.address;
    this.#bytes().set(parsed.values, at);
    return at;
  }

  version() {
    return this.#text(this.#c.ciphora_version() >>> 0);
  }

  kernelPath() {
    return this.#text(this.#c.ciphora_kernel_path() >>> 0);
  }

  parseKey(text) {
    if (typeof text !== "string" && !(text instanceof Uint8Array))
      throw new TypeError("a key is read from a string or from the bytes of a key file");
    const bytes = bytesOf(text);
    // The C interface reads up to a NUL; a key file with one holds no key.
    if (bytes.includes(0)) throw new CiphoraError("key", this.#text(this.#c.ciphora_error_text(2) >>> 0));
    return this.#call(() => {
      const at = this.#input.reserve(bytes.length + 1);
      const memory = this.#bytes();
      memory.set(bytes, at);
      memory[at + bytes.length] = 0;
      const keyAt = this.#scratch.address;
      this.#raise(this.#c.ciphora_key_parse(at, keyAt));
      return new Key(this.#bytes().subarray(keyAt, keyAt + 5));
    });
  }

  /** A new key's fifteen digits, drawn by the library from the platform's random source. */
  newKey() {
    return this.#call(() => {
      const keyAt = this.#scratch.address;
      const digitsAt = keyAt + 8;
      this.#raise(this.#c.ciphora_key_new(keyAt));
      this.#raise(this.#c.ciphora_key_digits(keyAt, digitsAt));
      return this.#text(digitsAt);
    });
  }

  /** A stream of the C interface in one direction; feed, finish, then free. */
  open(key, direction) {
    return this.#call(() => {
      const handleAt = this.#scratch.address + 8;
      this.#raise(this.#c.ciphora_stream_create(this.#keyAt(key), direction, handleAt));
      const handle = this.#view().getUint32(handleAt, true);
      const stream = new CipherStream(this, handle);
      this.#streams.register(stream, handle, stream);
      return stream;
    });
  }

  // For CipherStream: feeds `data` in pieces, handing each output to `take`
  // (a view of the module's memory, valid until the next call).
  feed(handle, data, take) {
    this.#call(() => {
      for (let done = 0; done < data.length; done += kPiece) {
        const piece = data.subarray(done, done + kPiece);
        const input = this.#place(piece);
        const room = this.#c.ciphora_stream_feed_bound(handle, piece.length) >>> 0;
        const output = this.#output.reserve(room);
        const writtenAt = this.#scratch.address + 8;
        this.#raise(this.#c.ciphora_stream_feed(handle, input, piece.length, output, room, writtenAt));
        const written = this.#view().getUint32(writtenAt, true);
        take(this.#bytes().subarray(output, output + written));
      }
    });
  }

  finish(handle) {
    return this.#call(() => {
      const output = this.#output.reserve(16);
      const writtenAt = this.#scratch.address + 8;
      this.#raise(this.#c.ciphora_stream_finish(handle, output, 16, writtenAt, 0));
      const written = this.#view().getUint32(writtenAt, true);
      return this.#bytes().slice(output, output + written);
    });
  }

  notes(handle) {
    return this.#call(() => {
      const at = this.#scratch.address + 16;
      this.#raise(this.#c.ciphora_stream_notes(handle, at));
      const view = this.#view();
      return {
        reducedCodes: Number(view.getBigUint64(at, true)),
        firstReduced: Number(view.getBigUint64(at + 8, true)),
        unfinishedDigits: view.getInt32(at + 16, true),
        encoding: kEncodingNames[view.getInt32(at + 20, true)],
      };
    });
  }

  #verdictAt(at) {
    const view = this.#view();
    return { looksLikeText: view.getInt32(at, true) === 1, firstGroupOffBy: view.getInt32(at + 4, true) };
  }

  verdict(handle) {
    return this.#call(() => {
      const at = this.#scratch.address + 16;
      this.#raise(this.#c.ciphora_stream_verdict(handle, at));
      return this.#verdictAt(at);
    });
  }

  // The words a call of the C interface writes: asked for their size first,
  // then written into the output block. `write(out, capacity, neededAt)`.
  #words(write) {
    const neededAt = this.#scratch.address + 8;
    const sized = write(0, 0, neededAt);
    if (sized !== 0 && sized !== 3) this.#raise(sized);
    const needed = this.#view().getUint32(neededAt, true);
    const out = this.#output.reserve(needed);
    this.#raise(write(out, needed, neededAt));
    return this.#text(out);
  }

  // A ciphora_judgement at `at` (48 bytes: six ints, then three uint64).
  #judgementAt(at) {
    const view = this.#view();
    const judgement = {
      looksLikeText: view.getInt32(at, true) === 1,
      firstGroupOffBy: view.getInt32(at + 4, true),
      binaryData: view.getInt32(at + 8, true) === 1,
      sure: view.getInt32(at + 12, true) === 1,
      unfinishedDigits: view.getInt32(at + 16, true),
      taken: view.getInt32(at + 20, true) === 1,
      length: Number(view.getBigUint64(at + 24, true)),
      reducedCodes: Number(view.getBigUint64(at + 32, true)),
      firstReduced: Number(view.getBigUint64(at + 40, true)),
    };
    const words = this.#words((out, capacity, neededAt) => this.#c.ciphora_judgement_warnings(at, out, capacity, neededAt));
    judgement.warnings = words === "" ? [] : words.replace(/\n$/, "").split("\n");
    return judgement;
  }

  // Writes a Judgement as a ciphora_judgement at `at`.
  #placeJudgement(judgement, at) {
    const view = this.#view();
    const flag = (value) => (value ? 1 : 0);
    view.setInt32(at, flag(judgement.looksLikeText), true);
    view.setInt32(at + 4, judgement.firstGroupOffBy ?? 0, true);
    view.setInt32(at + 8, flag(judgement.binaryData), true);
    view.setInt32(at + 12, flag(judgement.sure), true);
    view.setInt32(at + 16, judgement.unfinishedDigits ?? 0, true);
    view.setInt32(at + 20, flag(judgement.taken), true);
    view.setBigUint64(at + 24, BigInt(judgement.length ?? 0), true);
    view.setBigUint64(at + 32, BigInt(judgement.reducedCodes ?? 0), true);
    view.setBigUint64(at + 40, BigInt(judgement.firstReduced ?? 0), true);
  }

  // Writes a CheckResult as a ciphora_check_result at `at` (136 bytes).
  #placeCheck(result, at) {
    const encoding = kEncodingNames.indexOf(result.encoding ?? "bytes");
    if (encoding < 0) throw new TypeError(`no such encoding: ${result.encoding}`);
    const deviation = utf8.encode(result.deviation ?? "");
    if (deviation.length > 95) throw new TypeError("a deviation is at most 95 bytes");
    const view = this.#view();
    view.setInt32(at, result.sound ? 1 : 0, true);
    view.setInt32(at + 4, encoding, true);
    view.setBigUint64(at + 8, BigInt(result.line ?? 0), true);
    view.setBigUint64(at + 16, BigInt(result.column ?? 0), true);
    view.setBigUint64(at + 24, BigInt(result.codes ?? 0), true);
    view.setBigUint64(at + 32, BigInt(result.reduced ?? 0), true);
    const bytes = this.#bytes();
    bytes.fill(0, at + 40, at + 136);
    bytes.set(deviation, at + 40);
  }

  judgement(handle) {
    return this.#call(() => {
      const at = this.#scratch.address + 16;
      this.#raise(this.#c.ciphora_stream_judgement(handle, at));
      return this.#judgementAt(at);
    });
  }

  /** The line ciphora -t says after a file's name, with what the text deciphers to when `judgement` is given. */
  checkReport(result, judgement) {
    if (result === null || typeof result !== "object") throw new TypeError("checkReport takes the result of a check");
    if (judgement !== undefined && judgement !== null && typeof judgement !== "object")
      throw new TypeError("a judgement is the object CipherStream.judgement() gives");
    return this.#call(() => {
      const at = this.#input.reserve(136 + 48);
      this.#placeCheck(result, at);
      const judged = judgement ? at + 136 : 0;
      if (judgement) this.#placeJudgement(judgement, judged);
      return this.#words((out, capacity, neededAt) => this.#c.ciphora_check_report(at, judged, out, capacity, neededAt));
    });
  }

  release(stream, handle) {
    this.#streams.unregister(stream);
    this.#c.ciphora_stream_free(handle);
  }

  /** Judges deciphered text as the program does before it asks "wrong key?". */
  judgeText(key, plain) {
    const bytes = bytesOf(plain).subarray(0, 64 << 10);
    return this.#call(() => {
      // The key first: reading its text takes the input block too.
      const keyAt = this.#keyAt(key);
      const input = this.#place(bytes);
      const at = this.#scratch.address + 16;
      this.#raise(this.#c.ciphora_judge_text(keyAt, input, bytes.length, at));
      return this.#verdictAt(at);
    });
  }

  // Cipher text up to this size is deciphered by the one-call function,
  // placed in the module's memory whole, which is fastest; larger text goes
  // through a stream, a piece at a time. Enciphering always takes pieces:
  // each piece's cipher text is copied out while it is still in the cache.
  static kOneCall = 128 << 20;

  encipher(key, data) {
    const plain = bytesOf(data);
    const size = this.#c.ciphora_enciphered_size(BigInt(plain.length)) >>> 0;
    if (size === 0xffffffff) throw new CiphoraError("argument", "the text is too large to encipher in one call");
    return this.#throughStream(key, ENCIPHER, plain, size);
  }

  decipher(key, data) {
    const cipher = bytesOf(data);
    if (cipher.length > Ciphora.kOneCall) return this.#decipherThroughStream(key, cipher);
    // The most it can give: a code is three digits.
    const bound = Math.floor(cipher.length / 3);
    return this.#call(() => {
      const keyAt = this.#keyAt(key);
      const input = this.#place(cipher);
      const output = this.#output.reserve(bound);
      const writtenAt = this.#scratch.address + 8;
      this.#raise(this.#c.ciphora_decipher(keyAt, input, cipher.length, output, bound, writtenAt, 0));
      const written = this.#view().getUint32(writtenAt, true);
      return this.#bytes().slice(output, output + written);
    });
  }

  /** The plain text with the program's judgement of it: { plain, judgement }. */
  decipherJudged(key, data) {
    const cipher = bytesOf(data);
    let judgement;
    const plain = this.#decipherThroughStream(key, cipher, (stream) => {
      judgement = stream.judgement();
    });
    return { plain, judgement };
  }

  // The plain text of `cipher` gathered from a stream: into its exact length
  // where the layout tells it, else into the most it can give (a code is
  // three digits).
  #decipherThroughStream(key, cipher, ended) {
    return this.#throughStream(key, DECIPHER, cipher, this.#plainRoom(cipher), Math.floor(cipher.length / 3), ended);
  }

  // The length of the plain text of `cipher` when it is laid out as the
  // cipher writes it, twenty codes to a line, as nearly all is; else 0.
  #plainRoom(cipher) {
    const lines = Math.floor(cipher.length / kLineLength);
    const estimate = lines * kCodesPerLine + Math.floor((cipher.length % kLineLength) / 3);
    for (const codes of [estimate, estimate - 1]) {
      if (codes >= 0 && this.#c.ciphora_enciphered_size(BigInt(codes)) >>> 0 === cipher.length) return codes;
    }
    return 0;
  }

  // The one-call result of a text, of at most `bound` bytes, gathered from a
  // stream into `room` bytes, or `bound` when it gives more; `ended` sees the
  // stream once it is finished. Fresh memory is dear, so the room is the
  // result's length whenever it can be known in advance.
  #throughStream(key, direction, data, room, bound = room, ended = () => {}) {
    let result = new Uint8Array(room);
    let filled = 0;
    const stream = this.open(key, direction);
    try {
      stream.feedInto(data, (piece) => {
        if (filled + piece.length > result.length) result = Ciphora.#grown(result, filled, bound);
        result.set(piece, filled);
        filled += piece.length;
      });
      const ending = stream.finish();
      if (filled + ending.length > result.length) result = Ciphora.#grown(result, filled, bound);
      result.set(ending, filled);
      filled += ending.length;
      ended(stream);
    } finally {
      stream.free();
    }
    return filled === result.length ? result : result.slice(0, filled);
  }

  static #grown(result, filled, bound) {
    const grown = new Uint8Array(bound);
    grown.set(result.subarray(0, filled));
    return grown;
  }

  check(data) {
    const checker = this.openChecker();
    try {
      checker.feed(bytesOf(data));
      return checker.finish();
    } finally {
      checker.free();
    }
  }

  /** A check of cipher text in pieces; feed, finish, then free. */
  openChecker() {
    return this.#call(() => {
      const handleAt = this.#scratch.address + 8;
      this.#raise(this.#c.ciphora_checker_create(handleAt));
      const handle = this.#view().getUint32(handleAt, true);
      const checker = new CipherChecker(this, handle);
      this.#streams.register(checker, -handle, checker);
      return checker;
    });
  }

  feedChecker(handle, text) {
    this.#call(() => {
      for (let done = 0; done < text.length; done += kPiece) {
        const piece = text.subarray(done, done + kPiece);
        this.#raise(this.#c.ciphora_checker_feed(handle, this.#place(piece), piece.length));
      }
    });
  }

  finishChecker(handle) {
    return this.#call(() => {
      const at = this.#scratch.address + 16;
      this.#raise(this.#c.ciphora_checker_finish(handle, at));
      const view = this.#view();
      return {
        sound: view.getInt32(at, true) === 1,
        line: Number(view.getBigUint64(at + 8, true)),
        column: Number(view.getBigUint64(at + 16, true)),
        codes: Number(view.getBigUint64(at + 24, true)),
        reduced: Number(view.getBigUint64(at + 32, true)),
        encoding: kEncodingNames[view.getInt32(at + 4, true)],
        deviation: this.#text(at + 40),
      };
    });
  }

  releaseChecker(checker, handle) {
    this.#streams.unregister(checker);
    this.#c.ciphora_checker_free(handle);
  }

  // A TransformStream through a stream of the module's; `ended` sees the
  // stream once it is finished, `failed` what ended it otherwise.
  #transform(key, direction, ended = () => {}, failed = () => {}) {
    const stream = this.open(key, direction);
    let settled = false;
    return new TransformStream({
      transform(chunk, controller) {
        try {
          stream.feedInto(bytesOf(chunk), (piece) => controller.enqueue(piece.slice()));
        } catch (error) {
          settled = true;
          failed(error);
          throw error;
        }
      },
      flush(controller) {
        settled = true;
        try {
          const ending = stream.finish();
          if (ending.length > 0) controller.enqueue(ending);
          ended(stream);
        } catch (error) {
          failed(error);
          throw error;
        } finally {
          stream.free();
        }
      },
      // The source failed, the reader cancelled or the writer aborted: the
      // text never ended, and what waits for its end hears why.
      cancel(reason) {
        if (!settled) failed(reason ?? new CiphoraError("state", "the stream was cancelled before the text ended"));
        settled = true;
        stream.free();
      },
    });
  }

  encipherStream(key) {
    return this.#transform(key, ENCIPHER);
  }

  /** A TransformStream that deciphers; its `judgement` promise gives the program's judgement of the whole text once it has passed. */
  decipherStream(key) {
    let settle;
    const judgement = new Promise((resolve, reject) => {
      settle = { resolve, reject };
    });
    // A stream that fails says so itself; the promise is not left unheard.
    judgement.catch(() => {});
    const transform = this.#transform(
      key,
      DECIPHER,
      (stream) => settle.resolve(stream.judgement()),
      (error) => settle.reject(error),
    );
    return Object.defineProperty(transform, "judgement", { value: judgement, enumerable: true });
  }
}

// An object of the module's, held by its handle until it is freed.
class ModuleObject {
  #handle;
  #what;
  #freed;
  constructor(handle, what, free) {
    this.#handle = handle;
    this.#what = what;
    this.#freed = free;
  }
  /** The handle; throws once the object was freed. */
  live() {
    if (this.#handle === 0) throw new CiphoraError("state", `the ${this.#what} was freed`);
    return this.#handle;
  }
  free() {
    if (this.#handle === 0) return;
    this.#freed(this, this.#handle);
    this.#handle = 0;
  }
}

/** A text enciphered or deciphered in pieces of any size. */
export class CipherStream extends ModuleObject {
  #ciphora;
  constructor(ciphora, handle) {
    super(handle, "stream", (stream, live) => ciphora.release(stream, live));
    this.#ciphora = ciphora;
  }
  /** Feeds `data`, handing what it gives to `take` piece by piece (views valid only during the call). */
  feedInto(data, take) {
    this.#ciphora.feed(this.live(), data, take);
  }
  /** Feeds `data` and returns what it gives. */
  feed(data) {
    const pieces = [];
    this.feedInto(bytesOf(data), (piece) => pieces.push(piece.slice()));
    return pieces.length === 1 ? pieces[0] : concatenate(pieces);
  }
  /** Ends the text: what its end gives. */
  finish() {
    return this.#ciphora.finish(this.live());
  }
  /** What deciphering read: codes above 255, unfinished digits, the encoding. */
  notes() {
    return this.#ciphora.notes(this.live());
  }
  /** Whether what was deciphered looks like text, as the program judges it. */
  verdict() {
    return this.#ciphora.verdict(this.live());
  }
  /** All that the program weighs before it takes what was deciphered, with its warnings on it. */
  judgement() {
    return this.#ciphora.judgement(this.live());
  }
}

/** A check of cipher text in pieces of any size, as ciphora -t checks it. */
export class CipherChecker extends ModuleObject {
  #ciphora;
  constructor(ciphora, handle) {
    super(handle, "checker", (checker, live) => ciphora.releaseChecker(checker, live));
    this.#ciphora = ciphora;
  }
  feed(data) {
    this.#ciphora.feedChecker(this.live(), bytesOf(data));
  }
  finish() {
    return this.#ciphora.finishChecker(this.live());
  }
}

export function concatenate(pieces) {
  const joined = new Uint8Array(pieces.reduce((sum, p) => sum + p.length, 0));
  let at = 0;
  for (const piece of pieces) {
    joined.set(piece, at);
    at += piece.length;
  }
  return joined;
}

export { ENCIPHER, DECIPHER };
