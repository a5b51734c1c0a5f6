// The table of docs/bindings.md against what the package exports and what
// its types declare, and feeding a stream by the name the bindings share.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { before, describe, it } from "node:test";

import * as index from "ciphora";
import * as core from "ciphora/core";
import { seededBytes, wasmFile } from "./support.js";

const BINDINGS = ["C", "JavaScript", "Python"];
const NAME = /^[A-Za-z_]\w*(\.[A-Za-z_]\w*)?$/;
const KEY = "117032209004188";

const read = (path) => readFileSync(new URL(path, import.meta.url), "utf8");

/** The rows of the table headed operation | C | JavaScript | Python | notes: for each binding, the names in backticks in its cell. */
function tableRows(text) {
  const rows = [];
  let columns = null;
  for (const line of text.split("\n")) {
    if (!line.startsWith("|")) {
      if (columns) break;
      continue;
    }
    const cells = line.trim().replace(/^\||\|$/g, "").split("|").map((cell) => cell.trim());
    if (!columns) {
      if (["operation", ...BINDINGS].every((name, i) => cells[i] === name)) columns = cells;
      continue;
    }
    if (/^[-:\s]*$/.test(cells.join(""))) continue;
    assert.equal(cells.length, columns.length, `a row of ${cells.length} cells: ${line}`);
    const row = {};
    for (const [i, column] of columns.entries()) {
      if (!BINDINGS.includes(column)) continue;
      row[column] = [...cells[i].matchAll(/`([^`]*)`/g)].map(([, quoted]) => {
        const name = quoted.split("(")[0];
        assert.match(name, NAME, `not a name in the ${column} column: ${quoted}`);
        return name;
      });
    }
    rows.push(row);
  }
  return rows;
}

/** The classes and interfaces a .d.ts declares, with their members. */
function declaredMembers(types) {
  const declared = new Map();
  for (const [, name, body] of types.matchAll(/^export (?:class|interface) (\w+)(?: extends [\w<>, ]+)? \{\n([\s\S]*?)^\}/gm)) {
    const members = new Set();
    for (const line of body.split("\n")) {
      const member = /^\s+(?:readonly\s+)?(\w+)\??\s*[(:]/.exec(line);
      if (member && member[1] !== "constructor") members.add(member[1]);
    }
    declared.set(name, members);
  }
  return declared;
}

/** The values (not the types) a .d.ts says its module exports. */
function declaredValues(types) {
  const names = new Set();
  for (const [, name] of types.matchAll(/^export (?:declare )?(?:function|class|const|let) (\w+)/gm)) names.add(name);
  for (const [, list] of types.matchAll(/^export \{([^}]*)\}/gm))
    for (const name of list.split(",")) names.add(name.trim().split(/\s+as\s+/).pop());
  return names;
}

const sorted = (set) => [...set].sort();
const difference = (a, b) => sorted([...a].filter((name) => !b.has(name)));

describe("the table of bindings", () => {
  const rows = tableRows(read("../../docs/bindings.md"));
  const listed = new Set(rows.flatMap((row) => row.JavaScript));
  const topLevel = new Set([...listed].filter((name) => !name.includes(".")));
  const membersOf = (type) => new Set([...listed].filter((n) => n.startsWith(`${type}.`)).map((n) => n.slice(type.length + 1)));
  const coreTypes = declaredMembers(read("../core.d.ts"));

  it("parses into rows of the three bindings", () => {
    // A table the parser misread would let the checks below pass on nothing.
    assert.ok(rows.length >= 30, `${rows.length} rows`);
    assert.equal(rows.filter((row) => row.C.includes("ciphora_stream_feed")).length, 1);
  });

  it("names every export of both entry points, and nothing else", () => {
    const exported = new Set([...Object.keys(index), ...Object.keys(core)]);
    assert.deepEqual(difference(exported, topLevel), [], "exported but not in docs/bindings.md");
    assert.deepEqual(difference(topLevel, exported), [], "in docs/bindings.md but not exported");
  });

  for (const [entry, module, types] of [["ciphora", index, "../index.d.ts"], ["ciphora/core", core, "../core.d.ts"]]) {
    it(`has the types of ${entry} declare what it exports`, () => {
      assert.deepEqual(sorted(declaredValues(read(types))), sorted(Object.keys(module)));
    });
  }

  it("reads the declarations whole", () => {
    assert.deepEqual(sorted(coreTypes.get("CipherStream")), ["feed", "feedInto", "finish", "free", "judgement", "notes", "verdict"]);
    assert.ok(coreTypes.get("Ciphora").has("judgeText"));
    assert.ok(coreTypes.get("Ciphora").has("checkReport"));
    assert.ok(coreTypes.get("Judgement").has("warnings"));
    assert.ok(declaredValues(read("../index.d.ts")).has("Key"));
  });

  it("names every member the types declare, and only those", () => {
    for (const [type, declared] of coreTypes) {
      assert.deepEqual(sorted(membersOf(type)), sorted(declared), `the members of ${type}`);
    }
    const undeclared = [...listed].filter((name) => name.includes(".") && !coreTypes.has(name.split(".")[0]));
    assert.deepEqual(undeclared, [], "members of types core.d.ts does not declare");
  });

  describe("against the objects themselves", () => {
    const samples = {};
    before(async () => {
      const bound = await core.bindCiphora(await WebAssembly.compile(wasmFile("ciphora.wasm")));
      const stream = bound.open(KEY, core.DECIPHER);
      stream.feed(index.encipher(KEY, "Dear Bob,\r\n"));
      try {
        index.parseKey("not a key");
      } catch (error) {
        samples.CiphoraError = error;
      }
      Object.assign(samples, {
        Ciphora: bound,
        Key: index.parseKey(KEY),
        CipherStream: stream,
        CipherChecker: bound.openChecker(),
        DecipherNotes: stream.notes(),
        Judgement: stream.judgement(),
        CheckResult: index.check("123"),
        Deciphered: index.decipherJudged(KEY, index.encipher(KEY, "Dear Bob,\r\n")),
        DecipherStream: index.decipherStream(KEY),
        TextVerdict: index.judgeText(KEY, "Dear Bob,\r\n"),
      });
    });

    it("has every member the table names", () => {
      const missing = [...listed].filter((name) => {
        if (!name.includes(".")) return false;
        const [type, member] = name.split(".");
        assert.ok(type in samples, `no sample of ${type}`);
        return !(member in samples[type]);
      });
      assert.deepEqual(missing, []);
    });

    it("gives results with exactly the fields the table names", () => {
      for (const type of ["CheckResult", "TextVerdict", "DecipherNotes", "Judgement", "Deciphered"])
        assert.deepEqual(sorted(Object.keys(samples[type])), sorted(membersOf(type)), type);
    });
  });

  it("calls feeding a stream or a checker feed in every binding", () => {
    for (const name of ["ciphora_stream_feed", "ciphora_checker_feed"]) {
      const [row] = rows.filter((r) => r.C.includes(name));
      for (const binding of ["JavaScript", "Python"])
        assert.ok(row[binding].some((n) => n.endsWith(".feed")), `${name} in ${binding}: ${row[binding]}`);
    }
  });
});

describe("binding a module", () => {
  for (const [name, given] of [["its bytes", wasmFile("ciphora.wasm")], ["an object", {}], ["nothing", undefined]]) {
    it(`refuses ${name} where a compiled module belongs, and says what it takes`, async () => {
      await assert.rejects(core.bindCiphora(given), { name: "TypeError", message: /compiled WebAssembly.Module/ });
      assert.throws(() => core.bindCiphoraSync(given), { name: "TypeError", message: /compiled WebAssembly.Module/ });
    });
  }
});

describe("feeding a stream", () => {
  let ciphora;
  before(async () => {
    ciphora = await core.bindCiphora(await WebAssembly.compile(wasmFile("ciphora.wasm")));
  });
  const plain = seededBytes(5000, 7);

  for (const cut of [0, 1, 59, 60, 61, 4999, 5000]) {
    it(`gives the one-call bytes in both directions, cut at ${cut}`, () => {
      const cipher = index.encipher(KEY, plain);
      const encipherer = ciphora.open(KEY, core.ENCIPHER);
      const enciphered = core.concatenate([encipherer.feed(plain.subarray(0, cut)), encipherer.feed(plain.subarray(cut)), encipherer.finish()]);
      encipherer.free();
      assert.deepEqual(enciphered, cipher);
      const decipherer = ciphora.open(KEY, core.DECIPHER);
      const deciphered = core.concatenate([decipherer.feed(cipher.subarray(0, cut)), decipherer.feed(cipher.subarray(cut)), decipherer.finish()]);
      decipherer.free();
      assert.deepEqual(deciphered, plain);
    });
  }

  it("takes a string as its UTF-8 bytes", () => {
    const stream = ciphora.open(KEY, core.ENCIPHER);
    const cipher = core.concatenate([stream.feed("Grüße, "), stream.feed("Bob"), stream.finish()]);
    stream.free();
    assert.deepEqual(cipher, index.encipher(KEY, "Grüße, Bob"));
  });

  it("refuses a piece after the end, and after free", () => {
    const stream = ciphora.open(KEY, core.ENCIPHER);
    stream.finish();
    assert.throws(() => stream.feed("x"), { name: "CiphoraError", code: "state" });
    stream.free();
    assert.throws(() => stream.feed("x"), { name: "CiphoraError", code: "state" });
  });

  for (const cut of [0, 3, 62, 63]) {
    it(`feeds a checker to the one-call result, cut at ${cut}`, () => {
      const cipher = index.encipher(KEY, plain).subarray(0, -1); // the last line without its LF
      const checker = ciphora.openChecker();
      checker.feed(cipher.subarray(0, cut));
      checker.feed(cipher.subarray(cut));
      const result = checker.finish();
      checker.free();
      assert.deepEqual(result, index.check(cipher));
      assert.equal(result.sound, false);
      assert.notEqual(result.deviation, "");
    });
  }
});
