// The package against the ciphora program: the same bytes both ways, in one
// call and through streams, for keys, texts and sizes around the line and the
// runs of the key schedule.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";

import {
  CiphoraError, Key, check, decipher, decipherJudged, decipherStream, encipher, encipherStream, judgeText, newKey, parseKey, version,
} from "ciphora";
import { nativeDecipher, nativeEncipher, piecesOf, runProgram, seededBytes, throughStream } from "./support.js";

const keyText = "117032209004188";
const key = parseKey(keyText);

describe("one call, byte for byte as the program", () => {
  // Sizes around a line (20 codes), the steps of C2 (256 positions) and of
  // C3..C5 (65536 positions).
  const sizes = [0, 1, 19, 20, 21, 255, 256, 257, 1000, 65535, 65536, 65537, 140_001];
  for (const size of sizes) {
    it(`${size} random bytes`, () => {
      const plain = seededBytes(size, size + 7);
      const cipher = encipher(key, plain);
      assert.deepEqual(cipher, nativeEncipher(keyText, plain));
      assert.deepEqual(decipher(key, cipher), plain);
    });
  }

  it("takes a string as UTF-8, and the key as its text", () => {
    const text = "Grüße, 世界!\r\nLine two\n";
    const cipher = encipher(keyText, text);
    assert.deepEqual(cipher, nativeEncipher(keyText, new TextEncoder().encode(text)));
    assert.equal(new TextDecoder().decode(decipher(keyText, cipher)), text);
    assert.deepEqual(decipher(key, new TextDecoder().decode(cipher)), new TextEncoder().encode(text));
  });

  it("deciphers damaged and re-wrapped cipher text as the program does", () => {
    const plain = seededBytes(333, 5);
    const cipher = new TextDecoder().decode(encipher(key, plain));
    const damaged = [
      cipher.replaceAll("\r\n", "\n"), // line ends of another system
      cipher.replaceAll("\r\n", " "), // one long line
      cipher.slice(0, 3) + "9" + cipher.slice(4), // a code above 255
      cipher.slice(0, cipher.length - 4), // a last code cut short
      `  ${cipher}\r\n\r\n`, // blanks and empty lines around it
    ];
    for (const text of damaged) {
      const expected = nativeDecipher(keyText, text);
      assert.deepEqual(decipher(key, text), expected, text.slice(0, 20));
      assert.deepEqual(decipherJudged(key, text).plain, expected, text.slice(0, 20));
    }
  });

  it("reads re-encoded cipher text after its mark", () => {
    const plain = new TextEncoder().encode("A letter that Notepad or PowerShell saved again.\n");
    const cipher = new TextDecoder().decode(encipher(key, plain));
    const utf16 = (text, littleEndian) => {
      const bytes = new Uint8Array(2 + 2 * text.length);
      const view = new DataView(bytes.buffer);
      view.setUint16(0, 0xfeff, littleEndian);
      for (let i = 0; i < text.length; ++i) view.setUint16(2 + 2 * i, text.charCodeAt(i), littleEndian);
      return bytes;
    };
    const stored = {
      "UTF-8 with a byte-order mark": new TextEncoder().encode(`\ufeff${cipher}`),
      "UTF-16LE with a byte-order mark": utf16(cipher, true),
      "UTF-16BE with a byte-order mark": utf16(cipher, false),
    };
    for (const [encoding, bytes] of Object.entries(stored)) {
      assert.deepEqual(decipher(key, bytes), plain, encoding);
      assert.deepEqual(decipher(key, bytes), nativeDecipher(keyText, bytes), encoding);
      const checked = check(bytes);
      assert.equal(checked.encoding, encoding);
      assert.equal(checked.sound, true, encoding);
    }
  });

  it("refuses a text without a code, and gives nothing for nothing", () => {
    for (const text of ["no codes here", "\r\n", new Uint8Array([0xef, 0xbb, 0xbf, 0x41])]) {
      assert.throws(() => decipher(key, text), (e) => e instanceof CiphoraError && e.code === "no-cipher-text");
    }
    assert.deepEqual(decipher(key, ""), new Uint8Array(0));
    assert.deepEqual(encipher(key, new Uint8Array(0)), new Uint8Array(0));
  });

  it("deciphers a text too large for one call in pieces, to the same bytes", () => {
    const plain = seededBytes(45 << 20, 17);
    const cipher = encipher(key, plain);
    assert.ok(cipher.length > 128 << 20);
    assert.deepEqual(decipher(key, cipher), plain);
    // A last line short of CR LF, so that the pieces give less than the most.
    assert.deepEqual(decipher(key, cipher.subarray(0, cipher.length - 2)), plain);
    // As long as the cipher's own layout, yet two digits more where the last
    // CR LF was: more than that layout holds.
    const longer = cipher.slice();
    longer.set(new TextEncoder().encode("00"), longer.length - 2);
    assert.deepEqual(decipher(key, longer), nativeDecipher(keyText, longer));
  });

  it("takes views of other types and buffers", () => {
    const plain = seededBytes(64, 3);
    const expected = encipher(key, plain);
    assert.deepEqual(encipher(key, plain.buffer), expected);
    assert.deepEqual(encipher(key, new DataView(plain.buffer)), expected);
    assert.deepEqual(encipher(key, Buffer.from(plain)), expected);
    assert.throws(() => encipher(key, 42), TypeError);
  });
});

describe("streams, for any piece sizes", () => {
  const plain = seededBytes(70_003, 11);
  const cipher = nativeEncipher(keyText, plain);
  for (const [seed, largest] of [[1, 1], [2, 7], [3, 64], [4, 5000], [5, 1 << 17]]) {
    it(`pieces of up to ${largest} bytes`, async () => {
      assert.deepEqual(await throughStream(encipherStream(key), piecesOf(plain, seed, largest)), Buffer.from(cipher));
      assert.deepEqual(await throughStream(decipherStream(keyText), piecesOf(cipher, seed, largest)), Buffer.from(plain));
    });
  }

  it("reads a mark split over pieces", async () => {
    const text = new TextDecoder().decode(encipher(key, "split"));
    const bytes = new Uint8Array(2 + 2 * text.length);
    bytes.set([0xff, 0xfe]);
    for (let i = 0; i < text.length; ++i) bytes[2 + 2 * i] = text.charCodeAt(i);
    const pieces = Array.from(bytes, (_, i) => bytes.subarray(i, i + 1));
    assert.equal(new TextDecoder().decode(await throughStream(decipherStream(key), pieces)), "split");
  });

  it("errors a stream that held no code", async () => {
    await assert.rejects(throughStream(decipherStream(key), [new TextEncoder().encode("none")]),
      (e) => e instanceof CiphoraError && e.code === "no-cipher-text");
  });

  it("takes string pieces as UTF-8", async () => {
    const out = await throughStream(encipherStream(key), ["Grü", "ße"]);
    assert.deepEqual(out, Buffer.from(encipher(key, "Grüße")));
  });
});

describe("keys", () => {
  it("reads key files as the program does", () => {
    const files = [
      "117032209004188", "117032209004188\n", "117032209004188\r\n\r\n\n", "  \t117032209004188 \t\n",
      "\ufeff117032209004188\n", "255255255255255\n", "001001001001001",
      // what the program refuses
      "", "11703220900418\n", "1170322090041888\n", "000032209004188\n", "256032209004188\n",
      "117 032 209 004 188\n", "117032209004188\nmore\n", "abcdefghijklmno\n", "117032209004188\u0000",
    ];
    const plain = new TextEncoder().encode("key test");
    for (const file of files) {
      const native = runProgram(["-e", "-k", "KEY", "-o", "-", "INPUT"], { key: file, input: plain });
      if (native.status === 0) {
        assert.deepEqual(encipher(parseKey(file), plain), native.stdout, JSON.stringify(file));
      } else {
        assert.throws(() => parseKey(file), (e) => e instanceof CiphoraError && e.code === "key", JSON.stringify(file));
      }
    }
  });

  it("reads the bytes of a key file too", () => {
    assert.equal(String(parseKey(new TextEncoder().encode(`${keyText}\r\n`))), keyText);
  });

  it("refuses a bad key text wherever a key is taken", () => {
    for (const call of [() => encipher("12345", "x"), () => decipher("x", "123"), () => encipherStream("0")])
      assert.throws(call, (e) => e instanceof CiphoraError && e.code === "key");
  });

  it("makes new keys of five groups from 001 to 255, that the program reads", () => {
    const keys = new Set();
    for (let i = 0; i < 50; ++i) {
      const made = newKey();
      assert.match(made, /^\d{15}$/);
      for (const group of made.match(/\d{3}/g)) assert.ok(Number(group) >= 1 && Number(group) <= 255, made);
      keys.add(made);
    }
    assert.equal(keys.size, 50);
    const made = newKey();
    assert.deepEqual(encipher(made, "x"), nativeEncipher(`${made}\n`, new TextEncoder().encode("x")));
  });

  it("keeps its values and hides them from logs", () => {
    assert.deepEqual(key.values, [117, 32, 209, 4, 188]);
    assert.equal(String(new Key([1, 2, 3, 4, 255])), "001002003004255");
    assert.throws(() => new Key([0, 1, 2, 3, 4]), CiphoraError);
    assert.doesNotMatch(inspected(key), /117/);
  });
});

// What util.inspect and console.log show of a value.
function inspected(value) {
  return value[Symbol.for("nodejs.util.inspect.custom")]();
}

describe("checks, as ciphora -t", () => {
  const sound = new TextDecoder().decode(encipher(key, seededBytes(95, 9)));
  const cases = {
    sound,
    "a line feed alone": sound.replace("\r\n", "\n"),
    "a code above 255": `999${sound.slice(3)}`,
    "a letter": `${sound.slice(0, 70)}x${sound.slice(71)}`,
    "a last line too long": sound.replace(/\r\n$/, "123\r\n"),
    "no end of line": sound.slice(0, -2),
    "one digit short": sound.slice(0, 10) + sound.slice(11),
  };
  for (const [name, text] of Object.entries(cases)) {
    it(name, () => {
      const checked = check(text);
      const report = new TextDecoder().decode(
        (() => {
          const run = runProgram(["-t", "INPUT"], { input: text });
          return new TextEncoder().encode(run.stderr + new TextDecoder().decode(run.stdout));
        })(),
      );
      const notSound = report.match(/not sound: line (\d+), column (\d+): ([^;\n]*)/);
      if (notSound) {
        assert.equal(checked.sound, false);
        assert.equal(checked.line, Number(notSound[1]));
        assert.equal(checked.column, Number(notSound[2]));
        assert.equal(checked.deviation, notSound[3]);
      } else {
        assert.equal(checked.sound, true);
        assert.equal(checked.codes, Number(report.match(/sound cipher text, (\d+) code/)[1]));
        assert.equal(checked.line, 0);
      }
      const reduced = report.match(/(\d+) code\(s\) above 255/);
      assert.equal(checked.reduced, reduced ? Number(reduced[1]) : 0);
    });
  }
});

describe("the wrong key", () => {
  it("deciphers to bytes that do not look like text, as the program says", () => {
    const letter = new TextEncoder().encode("Dear friend,\nthe meeting is on Tuesday at ten.\n".repeat(20));
    const cipher = encipher(key, letter);
    assert.deepEqual(judgeText(key, decipher(key, cipher)), { looksLikeText: true, firstGroupOffBy: 0 });
    const wrong = "117032209004189";
    assert.equal(judgeText(wrong, decipher(wrong, cipher)).looksLikeText, false);
    const run = runProgram(["-t", "-k", "KEY", "INPUT"], { key: wrong, input: cipher });
    assert.match(run.stderr + new TextDecoder().decode(run.stdout), /wrong key/);
    // A first group off by some shifts every byte alike: the verdict says how far.
    const shifted = "127032209004188";
    const verdict = judgeText(shifted, decipher(shifted, cipher));
    const native = runProgram(["-t", "-k", "KEY", "INPUT"], { key: shifted, input: cipher });
    const off = (native.stderr + new TextDecoder().decode(native.stdout)).match(/off by (\d+)/);
    assert.equal(verdict.looksLikeText, false);
    assert.equal(verdict.firstGroupOffBy, off ? Number(off[1]) : 0);
  });

  it("judges the same with a key or its text", () => {
    for (const [plain, looksLikeText] of [["Dear friend, the meeting is at ten.", true], ["\u0001".repeat(40), false]]) {
      assert.deepEqual(judgeText(keyText, plain), judgeText(key, plain));
      assert.equal(judgeText(keyText, plain).looksLikeText, looksLikeText, JSON.stringify(plain));
    }
  });
});

it("says its version as the program does, and is the package's", () => {
  const run = runProgram(["-V"], {});
  assert.match(run.stderr + new TextDecoder().decode(run.stdout), new RegExp(version().replaceAll(".", "\\.")));
  const manifest = JSON.parse(readFileSync(new URL("../package.json", import.meta.url), "utf8"));
  assert.equal(manifest.version, version());
});
