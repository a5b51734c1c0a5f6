// What the page's tests share: the built page served on 127.0.0.1 with every
// request noted, and Debian's Chromium, headless, in a profile of its own.
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

export const root = fileURLToPath(new URL("../..", import.meta.url));
export const site = process.env.CIPHORA_SITE ?? join(root, "build-wasm", "site");

/** Serves the site's files; `requests` lists every path asked for. */
export async function serveSite() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    if (request.url !== "/" && request.url !== "/index.html") {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(readFileSync(join(site, "index.html")));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

export const chromiumPath = process.env.CIPHORA_CHROMIUM ?? "/usr/bin/chromium";

/** A headless Chromium with a fresh profile; every request any page makes goes to `requests`. */
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "ciphora-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1100, height: 1000 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  const requests = [];
  context.on("request", (request) => requests.push(request.url()));
  return {
    context,
    requests,
    profile,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Clicks the control named `name` and saves what it offers for download into `folder`. */
export async function downloadFrom(page, trigger, folder) {
  const [download] = await Promise.all([page.waitForEvent("download"), trigger()]);
  const path = join(folder, download.suggestedFilename());
  await download.saveAs(path);
  return { name: download.suggestedFilename(), path };
}
