// The judgement of a decipherment and the program's words on it, against the
// ciphora program: the warnings ciphora -d says and the line ciphora -t
// reports come from libciphora, word for word.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { check, checkReport, decipherJudged, decipherStream, encipher } from "ciphora";
import { bindCiphora, DECIPHER, ENCIPHER } from "ciphora/core";
import { runProgram, seededBytes, wasmFile } from "./support.js";

const KEY = "117032209004188";
const latin1 = new TextDecoder("latin1");
const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

const letter = new TextEncoder().encode("Dear friend,\nthe meeting is on Tuesday at ten.\n".repeat(20));
const cipher = encipher(KEY, letter);
const cipherText = latin1.decode(cipher);
// A table of little-endian numbers: bytes with a structure of their own.
const table = new Uint8Array(new Uint32Array(Array.from({ length: 1000 }, (_, i) => i * 7)).buffer);

// Each case: the key the text is deciphered with, the text, and what the
// judgement must say whatever its words.
const cases = [
  { name: "the right key", key: KEY, text: cipher, taken: true, sure: true },
  { name: "a typo in the first group", key: "127032209004188", text: cipher, taken: false, sure: true, offBy: true },
  { name: "a typo in the last group", key: "117032209004189", text: cipher, taken: false, sure: true },
  { name: "a binary file with the right key", key: KEY, text: encipher(KEY, table), taken: false, sure: true, binary: true },
  { name: "random bytes with the right key", key: KEY, text: encipher(KEY, seededBytes(3000, 5)), taken: false, sure: true },
  { name: "a short text", key: KEY, text: encipher(KEY, "Dear Bob,\r\n"), taken: true, sure: false },
  { name: "a code above 255", key: KEY, text: bytes(`999${cipherText.slice(3)}`), taken: false, sure: true },
  { name: "an unfinished code", key: KEY, text: bytes(`${cipherText}12`), taken: false, sure: true },
  { name: "codes above 255 and an unfinished code", key: KEY, text: bytes("300001002\r\n12"), taken: false, sure: false },
  { name: "a line feed alone", key: KEY, text: bytes(cipherText.replace("\r\n", "\n")), taken: true, sure: true },
  { name: "UTF-8 with a mark", key: KEY, text: bytes(`\xef\xbb\xbf${cipherText}`), taken: true, sure: true },
  {
    name: "UTF-16LE with a mark and the wrong key",
    key: "117032209004189",
    text: bytes(`\xff\xfe${[...cipherText].map((c) => `${c}\0`).join("")}`),
    taken: false,
    sure: true,
  },
  { name: "an empty text", key: KEY, text: new Uint8Array(0), taken: true, sure: true },
  { name: "no cipher text", key: KEY, text: bytes("no codes here"), judged: false },
];

// What ciphora -d says of the text: its warnings, without "ciphora: warning: "
// and without a file's name, and the bytes it wrote.
function programDecipher(key, text) {
  const run = runProgram(["-d", "-k", "KEY", "INPUT"], { key, input: text });
  const prefix = "ciphora: warning: ";
  const warnings = run.stderr
    .split("\n")
    .filter((line) => line.startsWith(prefix))
    .map((line) => line.slice(prefix.length))
    .map((line) => (line.startsWith(`${run.inputFile}: `) ? line.slice(run.inputFile.length + 2) : line));
  return { status: run.status, warnings, length: run.stdout.length };
}

// The line ciphora -t reports on the text, after its name.
function programReport(args, key, text) {
  const run = runProgram(["-t", ...args, "INPUT"], { key, input: text });
  const out = new TextDecoder().decode(run.stdout);
  assert.ok(out.startsWith(`${run.inputFile}: `) && out.endsWith("\n"), `ciphora -t said: ${out}${run.stderr}`);
  return out.slice(run.inputFile.length + 2, -1);
}

describe("the judgement and the program's words", () => {
  let ciphora;
  before(async () => {
    ciphora = await bindCiphora(await WebAssembly.compile(wasmFile("ciphora.wasm")));
  });

  // The judgement of a stream fed `text` in two pieces; null when it holds no cipher text.
  function judged(key, text) {
    const stream = ciphora.open(key, DECIPHER);
    try {
      const cut = Math.floor(text.length / 3);
      stream.feed(text.subarray(0, cut));
      stream.feed(text.subarray(cut));
      stream.finish();
      return stream.judgement();
    } catch (error) {
      if (error.code === "no-cipher-text") return null;
      throw error;
    } finally {
      stream.free();
    }
  }

  for (const testCase of cases) {
    const { name, key, text } = testCase;
    it(name, () => {
      const judgement = judged(key, text);
      const program = programDecipher(key, text);
      const checked = check(text);
      if (testCase.judged === false) {
        assert.equal(judgement, null);
        assert.notEqual(program.status, 0);
      } else {
        assert.deepEqual(judgement.warnings, program.warnings);
        assert.equal(judgement.length, program.length);
        assert.equal(judgement.taken, testCase.taken);
        assert.equal(judgement.sure, testCase.sure);
        assert.equal(judgement.binaryData, testCase.binary === true);
        assert.equal(judgement.firstGroupOffBy > 0, testCase.offBy === true);
        // A text is taken only when it looks like text and no code was damaged.
        assert.equal(
          judgement.taken,
          judgement.looksLikeText && judgement.reducedCodes === 0 && judgement.unfinishedDigits === 0,
        );
        // The program warns of just what keeps it from taking the text.
        assert.equal(judgement.warnings.length === 0, judgement.taken);
        assert.equal(judgement.reducedCodes, checked.reduced);
        assert.equal(judgement.firstReduced > 0, checked.reduced > 0);
      }
      const report = checkReport(checked, judgement);
      assert.equal(report, programReport(["-k", "KEY"], key, text));
      assert.equal(ciphora.checkReport(checked, judgement), report);
      assert.equal(checkReport(checked), programReport([], key, text));
    });
  }

  it("counts what only the end of the text shows once the stream is finished", () => {
    const stream = ciphora.open(KEY, DECIPHER);
    stream.feed(bytes("300001002\r\n12"));
    const before = stream.judgement();
    assert.equal(before.unfinishedDigits, 0);
    assert.equal(before.reducedCodes, 1);
    assert.equal(before.firstReduced, 1);
    assert.equal(before.length, 3);
    stream.finish();
    const after = stream.judgement();
    assert.equal(after.unfinishedDigits, 2);
    assert.equal(after.length, 4);
    assert.deepEqual(after.warnings, programDecipher(KEY, bytes("300001002\r\n12")).warnings);
    stream.free();
    assert.throws(() => stream.judgement(), { name: "CiphoraError", code: "state" });
  });

  it("gives the judgement of a text deciphered in one call, and of one that streamed through", async () => {
    const WRONG = "118032209004188";
    for (const [key, plain, wrong] of [[KEY, letter, false], [WRONG, null, true], [KEY, table, false]]) {
      const text = encipher(KEY, plain ?? letter);
      const judged = decipherJudged(key, text);
      const program = programDecipher(key, text);
      if (plain) assert.deepEqual(judged.plain, plain);
      assert.deepEqual(judged.judgement.warnings, program.warnings);
      assert.equal(!judged.judgement.looksLikeText && !judged.judgement.binaryData, wrong);

      const stream = decipherStream(key);
      const chunks = [];
      await new Blob([text.subarray(0, 100), text.subarray(100)]).stream().pipeThrough(stream)
        .pipeTo(new WritableStream({ write: (chunk) => chunks.push(chunk) }));
      assert.deepEqual(await stream.judgement, judged.judgement);
    }
  });

  it("rejects a stream's judgement with what failed it", async () => {
    const stream = decipherStream(KEY);
    const piped = new Blob(["no codes here"]).stream().pipeThrough(stream).pipeTo(new WritableStream());
    await assert.rejects(piped, { name: "CiphoraError", code: "no-cipher-text" });
    await assert.rejects(stream.judgement, { name: "CiphoraError", code: "no-cipher-text" });
  });

  it("rejects a stream's judgement when the stream ends before its text", async () => {
    const cipher = encipher(KEY, letter);
    const failing = new ReadableStream({
      start(controller) {
        controller.enqueue(cipher.subarray(0, 100));
        controller.error(new Error("network lost"));
      },
    });
    const [viaSource, viaReader] = [decipherStream(KEY), decipherStream(KEY)];
    await assert.rejects(failing.pipeThrough(viaSource).pipeTo(new WritableStream()), /network lost/);
    await assert.rejects(viaSource.judgement, /network lost/);
    await viaReader.readable.cancel();
    await assert.rejects(viaReader.judgement, { name: "CiphoraError", code: "state" });
  });

  it("judges nothing of a stream that enciphers: text, taken, no warnings", () => {
    const stream = ciphora.open(KEY, ENCIPHER);
    stream.feed(seededBytes(1000, 3));
    stream.finish();
    const judgement = stream.judgement();
    stream.free();
    assert.equal(judgement.looksLikeText, true);
    assert.equal(judgement.taken, true);
    assert.deepEqual(judgement.warnings, []);
  });

  it("reports on a judgement built by hand, field by field", () => {
    const sound = check(cipher);
    const text = {
      looksLikeText: true, firstGroupOffBy: 0, binaryData: false, sure: true, taken: true,
      length: 5e9, reducedCodes: 0, firstReduced: 0, unfinishedDigits: 0, warnings: [],
    };
    const base = `sound cipher text, ${sound.codes} code(s)`;
    const table = [
      [{}, `${base}; deciphers to text`],
      [{ looksLikeText: false, taken: false }, `${base}; deciphers to bytes that do not look like text: wrong key?`],
      [
        { looksLikeText: false, taken: false, firstGroupOffBy: 254 },
        `${base}; deciphers to bytes that do not look like text: wrong key? the first group looks off by 254`,
      ],
      [{ looksLikeText: false, taken: false, binaryData: true }, `${base}; deciphers to binary data, not text`],
    ];
    for (const [change, expected] of table)
      assert.equal(checkReport(sound, { ...text, ...change }), expected, JSON.stringify(change));
    assert.equal(checkReport(sound, null), base);
  });

  it("reports on a check result built by hand", () => {
    const result = {
      sound: false, line: 2 ** 33, column: 7, codes: 40, reduced: 3,
      encoding: "UTF-16BE with a byte-order mark", deviation: "a digit or CR LF expected",
    };
    assert.equal(
      checkReport(result),
      `not sound: line ${2 ** 33}, column 7: a digit or CR LF expected; 3 code(s) above 255 that deciphering reduces, in UTF-16BE with a byte-order mark`,
    );
    assert.throws(() => checkReport({ ...result, encoding: "Latin-1" }), TypeError);
    assert.throws(() => checkReport({ ...result, deviation: "x".repeat(96) }), TypeError);
    assert.throws(() => checkReport(null), TypeError);
  });
});
