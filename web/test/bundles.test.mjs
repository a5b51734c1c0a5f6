// The packed npm package as a web app's bundlers take it: installed into a
// fresh project with no network, an app that uses it bundled by esbuild and
// by rollup for the browser with no file copied by hand, and each bundle run
// in headless Chromium against the program's bytes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { nativeEncipher } from "../../js/test/support.js";
import { launchBrowser, root } from "./browser.js";

const bin = (name) => join(root, "web", "node_modules", ".bin", name);
const keyText = "117032209004188";
const text = "Dear Bob,\r\nthis text went through a bundle.\r\n";

const app = `
import { decipher, decipherJudged, encipher, kernelPath } from "ciphora";
const cipher = encipher("${keyText}", ${JSON.stringify(text)});
window.bundled = {
  cipher: new TextDecoder().decode(cipher),
  back: new TextDecoder().decode(decipher("${keyText}", cipher)),
  wrongKey: decipherJudged("118032209004188", encipher("${keyText}", "${"A letter of some length. ".repeat(12)}")).judgement.warnings,
  path: kernelPath(),
};
`;

// The folder's files over HTTP, as a web host serves a built app.
async function serveFolder(folder) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm" };
  const server = createServer((request, response) => {
    const name = request.url === "/" ? "index.html" : request.url.slice(1);
    try {
      const body = readFileSync(join(folder, name));
      response.writeHead(200, { "content-type": types[name.slice(name.lastIndexOf("."))] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    // The browser keeps its connection open; closing only the server would wait for it.
    close: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }),
  };
}

describe("the package in a browser bundle", () => {
  let project;
  let browser;
  before(async () => {
    project = mkdtempSync(join(tmpdir(), "ciphora-bundles-"));
    writeFileSync(join(project, "package.json"), '{ "name": "app", "private": true, "type": "module" }\n');
    const tarball = readdirSync(join(root, "build-wasm")).find((name) => /^ciphora-.*\.tgz$/.test(name));
    execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--silent", join(root, "build-wasm", tarball)],
      { cwd: project });
    writeFileSync(join(project, "app.js"), app);
    writeFileSync(join(project, "rollup.config.mjs"), `
import { nodeResolve } from ${JSON.stringify(join(root, "web", "node_modules", "@rollup", "plugin-node-resolve", "dist", "es", "index.js"))};
export default { input: "app.js", output: { file: "rollup/app.js", format: "es" }, plugins: [nodeResolve({ browser: true })] };
`);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    rmSync(project, { recursive: true, force: true });
  });

  const bundlers = {
    esbuild: () => execFileSync(bin("esbuild"), ["app.js", "--bundle", "--platform=browser", "--format=esm", "--outfile=esbuild/app.js",
      "--log-level=warning"], { cwd: project }),
    rollup: () => execFileSync(bin("rollup"), ["--config", "rollup.config.mjs", "--silent"], { cwd: project }),
  };
  for (const [bundler, bundle] of Object.entries(bundlers)) {
    it(`runs as bundled by ${bundler}, with nothing beside the bundle`, async () => {
      bundle();
      const folder = join(project, bundler);
      assert.deepEqual(readdirSync(folder), ["app.js"]);
      writeFileSync(join(folder, "index.html"), '<!doctype html><script type="module" src="app.js"></script>\n');
      const server = await serveFolder(folder);
      const page = await browser.context.newPage();
      try {
        await page.goto(`${server.origin}/`);
        await page.waitForFunction(() => window.bundled !== undefined);
        const bundled = await page.evaluate(() => window.bundled);
        assert.equal(bundled.cipher, new TextDecoder().decode(nativeEncipher(keyText, new TextEncoder().encode(text))));
        assert.equal(bundled.back, text);
        assert.ok(bundled.wrongKey.length > 0, "a wrong key is said");
        assert.equal(bundled.path, "simd128");
      } finally {
        await page.close();
        await server.close();
      }
    });
  }
});
