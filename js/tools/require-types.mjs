// The types of the package for CommonJS TypeScript (dist/*.d.cts): the same
// declarations as the ES module's, each file a CommonJS one that imports its
// neighbours as CommonJS, as TypeScript wants of what require() loads.
//
//   node tools/require-types.mjs      (npm run build; from js/)
import { readFileSync, writeFileSync } from "node:fs";

const renamed = {
  '"#host"': '"./host.cjs"',
  '"./core.js"': '"./core.cjs"',
};

for (const name of ["host", "core", "index"]) {
  let text = readFileSync(`${name}.d.ts`, "utf8");
  for (const [from, to] of Object.entries(renamed)) text = text.replaceAll(from, to);
  writeFileSync(`dist/${name}.d.cts`, text);
}
