// The README's Node examples compiled as users compile them: under the ES lib
// with @types/node, with the DOM lib beside it, and with TypeScript's default
// libs, from ES modules and from CommonJS. Planted mistakes must fail in
// each, so that types that fell back to any cannot pass.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, it } from "node:test";

const here = fileURLToPath(new URL(".", import.meta.url));
const tsc = join(here, "..", "node_modules", ".bin", "tsc");
const readme = readFileSync(join(here, "..", "README.md"), "utf8");
const blocks = [...readme.matchAll(/```js\n([\s\S]*?)```/g)].map((match) => match[1]);

const nodeExample = blocks.find((block) => block.includes('from "node:fs/promises"'));
const wrongKeyExample = blocks.find((block) => block.includes("decipherJudged(key, cipher)"));
// The wrong-key example continues the first: these are the names it takes from there.
const wrongKeyContext = `
import type { Key } from "ciphora";
import type { ReadableStream, WritableStream } from "node:stream/web";
declare const key: Key, cipher: Uint8Array, source: ReadableStream<Uint8Array>, sink: WritableStream<Uint8Array>;
`;
const plantedMistake = `
import { encipherStream } from "ciphora";
import type { ReadableStream } from "node:stream/web";
// @ts-expect-error: enciphered pieces are bytes
export const pieces: ReadableStream<string> = encipherStream("117032209004188").readable;
`;

// A CommonJS TypeScript module takes the same types through require().
const commonJsUse = `
import ciphora = require("ciphora");
const key = ciphora.parseKey("117032209004188");
// @ts-expect-error: deciphering gives bytes
export const plain: string = ciphora.decipher(key, ciphora.encipher(key, "text"));
`;

const libs = {
  "the ES2022 lib": { lib: ["es2022"] },
  "the ES2022 and DOM libs": { lib: ["es2022", "dom"] },
  "TypeScript's default libs": {},
};

describe("the README's Node examples type-check with @types/node", () => {
  it("finds the examples", () => {
    assert.ok(nodeExample && wrongKeyExample);
  });
  for (const [name, libOption] of Object.entries(libs)) for (const moduleKind of ["nodenext", "node16"]) {
    it(`under ${name}, module ${moduleKind}`, () => {
      // Inside the package, so that "ciphora" and @types/node resolve as in a project that installed them.
      const folder = mkdtempSync(join(here, "types", ".readme-"));
      try {
        writeFileSync(join(folder, "node.ts"), nodeExample);
        writeFileSync(join(folder, "wrong-key.ts"), wrongKeyExample + wrongKeyContext);
        writeFileSync(join(folder, "mistake.ts"), plantedMistake);
        writeFileSync(join(folder, "common.cts"), commonJsUse);
        writeFileSync(join(folder, "tsconfig.json"), JSON.stringify({
          compilerOptions: {
            strict: true, noEmit: true, target: "es2022", module: moduleKind, moduleResolution: moduleKind,
            types: ["node"], ...libOption,
          },
          files: ["node.ts", "wrong-key.ts", "mistake.ts", "common.cts"],
        }));
        const run = spawnSync(tsc, ["-p", folder], { encoding: "utf8" });
        assert.equal(run.status, 0, run.stdout + run.stderr);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

// A page's use, in a project that has @types/node as well (many do, for
// their tools): a File's stream through a decipherStream, under the DOM lib.
const pageUse = `
import { decipherStream } from "ciphora";
declare const file: File, sink: WritableStream<Uint8Array>;
const deciphering = decipherStream("117032209004188");
await file.stream().pipeThrough(deciphering).pipeTo(sink);
export const warnings: string[] = (await deciphering.judgement).warnings;
`;

describe("a page's use type-checks beside @types/node", () => {
  for (const resolution of ["nodenext", "bundler"]) {
    it(`with module resolution ${resolution}`, () => {
      const folder = mkdtempSync(join(here, "types", ".page-"));
      try {
        writeFileSync(join(folder, "page.ts"), pageUse);
        writeFileSync(join(folder, "tsconfig.json"), JSON.stringify({
          compilerOptions: {
            strict: true, noEmit: true, target: "es2022", lib: ["es2022", "dom"], types: ["node"],
            module: resolution === "bundler" ? "esnext" : resolution, moduleResolution: resolution,
          },
          files: ["page.ts"],
        }));
        const run = spawnSync(tsc, ["-p", folder], { encoding: "utf8" });
        assert.equal(run.status, 0, run.stdout + run.stderr);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});
