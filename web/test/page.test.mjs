// The page in a real headless Chromium, driven by its labels as a person
// would: files opened, keys typed, results downloaded and compared byte for
// byte with the program, a wrong key, a large file with its progress, the
// page opened from file://, and no request beyond the page's own.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { createReadStream, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, it } from "node:test";

import { nativeEncipher, runProgram, seededBytes } from "../../js/test/support.js";
import { downloadFrom, launchBrowser, serveSite, site } from "./browser.js";

const keyText = "117032209004188";
const letter = new TextEncoder().encode("Dear friend,\r\nthe meeting is on Tuesday at ten, in the old mill.\r\n".repeat(40));

let server;
let browser;
let page;
let folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "ciphora-page-"));
  server = await serveSite();
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(`${server.origin}/`);
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(folder, { recursive: true, force: true });
});

// Writes `bytes` as `name` in the test's folder.
function fileOf(name, bytes) {
  const path = join(folder, name);
  writeFileSync(path, bytes);
  return path;
}

async function openFile(path) {
  await page.getByLabel("File", { exact: true }).setInputFiles(path);
}

async function typeKey(key) {
  await page.getByLabel("Key", { exact: true }).fill(key);
}

// Runs Encipher or Decipher and waits for it to end.
async function run(button) {
  await page.getByRole("button", { name: button, exact: true }).click();
  await page.waitForFunction(() => document.querySelector("main").getAttribute("aria-busy") === "false");
}

const download = () =>
  downloadFrom(page, () => page.getByRole("button", { name: "Download", exact: true }).click(), folder);

// Empty, they are not shown: no role to find them by.
const warning = () => page.locator("#warning").textContent();
const status = () => page.locator("#status").textContent();

function programWarning(args, key, input) {
  const stderr = runProgram(args, { key, input }).stderr;
  return stderr.split("\n").filter((l) => l.startsWith("ciphora: warning: ")).map((l) => l.slice(18)).join(". ");
}

describe("the page", () => {
  it("enciphers and deciphers an opened file byte for byte as the program", async () => {
    await openFile(fileOf("letter.txt", letter));
    await typeKey(keyText);
    await run("Encipher");
    const enciphered = await download();
    assert.equal(enciphered.name, "letter.txt.cph");
    assert.deepEqual(new Uint8Array(readFileSync(enciphered.path)), nativeEncipher(keyText, letter));

    await openFile(enciphered.path);
    await run("Decipher");
    assert.equal(await warning(), "");
    const deciphered = await download();
    assert.equal(deciphered.name, "letter.txt");
    assert.deepEqual(new Uint8Array(readFileSync(deciphered.path)), letter);
  });

  it("enciphers random bytes and deciphers the program's cipher text", async () => {
    const bytes = seededBytes(200_003, 4);
    await openFile(fileOf("random.bin", bytes));
    await typeKey(keyText);
    await run("Encipher");
    const cipher = nativeEncipher(keyText, bytes);
    assert.deepEqual(new Uint8Array(readFileSync((await download()).path)), cipher);
    await openFile(fileOf("random.bin.cph", cipher));
    await run("Decipher");
    assert.deepEqual(new Uint8Array(readFileSync((await download()).path)), bytes);
  });

  it("takes a file dropped on it", async () => {
    const dataTransfer = await page.evaluateHandle(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["dropped on the page"], "dropped.txt"));
      return transfer;
    });
    await page.locator("#drop").dispatchEvent("drop", { dataTransfer });
    await typeKey(keyText);
    await run("Encipher");
    const saved = await download();
    assert.equal(saved.name, "dropped.txt.cph");
    assert.deepEqual(new Uint8Array(readFileSync(saved.path)), nativeEncipher(keyText, new TextEncoder().encode("dropped on the page")));
  });

  it("shows a short result as text, with a button that copies it", async () => {
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.origin });
    const text = "Grüße aus der Mühle";
    await page.getByLabel("Text", { exact: true }).fill(text);
    await typeKey(keyText);
    await run("Encipher");
    const cipher = new TextDecoder().decode(nativeEncipher(keyText, new TextEncoder().encode(text)));
    // A text field gives its line ends as LF.
    assert.equal(await page.getByLabel("Result", { exact: true }).inputValue(), cipher.replaceAll("\r\n", "\n"));
    assert.equal((await download()).name, "text.cph");
    await page.getByRole("button", { name: "Copy", exact: true }).click();
    // Copied as the cipher text is, CR LF and all, so that ciphora -t takes it.
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, cipher);
    assert.equal(runProgram(["-t", "INPUT"], { key: "", input: copied }).status, 0);

    await page.getByLabel("Text", { exact: true }).fill(cipher);
    await run("Decipher");
    assert.equal(await page.getByLabel("Result", { exact: true }).inputValue(), text);
  });

  it("warns of a wrong key in the program's words", async () => {
    const cipher = nativeEncipher(keyText, letter);
    await openFile(fileOf("wrong.cph", cipher));
    for (const wrong of ["117032209004189", "127032209004188"]) {
      await typeKey(wrong);
      await run("Decipher");
      const expected = programWarning(["-d", "-k", "KEY", "-o", "/dev/null", "INPUT"], wrong, cipher);
      assert.match(expected, /the key may be wrong/);
      assert.equal(await warning(), expected);
    }
  });

  it("warns of damaged codes in the program's words, and says binary data without alarm", async () => {
    const cipher = new TextDecoder().decode(nativeEncipher(keyText, letter));
    const numbers = new Uint8Array(new Uint32Array(Array.from({ length: 1000 }, (_, i) => i * 7)).buffer);
    await typeKey(keyText);
    await openFile(fileOf("numbers.bin.cph", nativeEncipher(keyText, numbers)));
    await run("Decipher");
    assert.equal(await warning(), "");
    assert.equal(await status(), "Deciphered: numbers.bin, 3.9 KiB: binary data, not text.");
    const texts = {
      "high.cph": `999${cipher.slice(3)}`,
      "cut.cph": `300001002\r\n12`,
    };
    await typeKey(keyText);
    for (const [name, text] of Object.entries(texts)) {
      await openFile(fileOf(name, text));
      await run("Decipher");
      const expected = programWarning(["-d", "-k", "KEY", "-o", "/dev/null", "INPUT"], keyText, text);
      assert.notEqual(expected, "", name);
      assert.equal(await warning(), expected, name);
    }
  });

  it("refuses a text without a code, and a bad key", async () => {
    await openFile(fileOf("plain.txt", letter.subarray(0, 60).map((b) => (b >= 48 && b <= 57 ? 120 : b))));
    await typeKey(keyText);
    await run("Decipher");
    assert.match(await warning(), /no cipher text/);
    await typeKey("12345");
    await run("Encipher");
    assert.match(await warning(), /fifteen digits/);
  });

  it("checks cipher text as ciphora -t does", async () => {
    const cipher = new TextDecoder().decode(nativeEncipher(keyText, letter));
    const texts = {
      "sound.cph": cipher,
      "lf.cph": cipher.replace("\r\n", "\n"),
      "high.cph": `999${cipher.slice(3)}`,
      "utf8.cph": `\ufeff${cipher}`,
      "numbers.bin.cph": nativeEncipher(keyText, new Uint8Array(new Uint32Array(Array.from({ length: 1000 }, (_, i) => i * 7)).buffer)),
      "none.cph": "no codes here",
    };
    for (const key of ["", keyText, "117032209004189", "127032209004188"]) {
      for (const [name, text] of Object.entries(texts)) {
        await openFile(fileOf(name, text));
        await typeKey(key);
        await run("Check");
        const path = join(folder, name);
        const args = key ? ["-t", "-k", "KEY", path] : ["-t", path];
        const report = runProgram(args, { key, input: "" });
        const expected = (report.stderr + new TextDecoder().decode(report.stdout)).trim().split("\n").at(-1);
        assert.equal(`${await status()}`, expected.replace(path, name), `${name} with key ${key}`);
      }
    }
  });

  it("makes a new key, offers it as a file, and opens key files", async () => {
    const saved = await downloadFrom(page, () => page.getByRole("button", { name: "New key", exact: true }).click(), folder);
    const made = readFileSync(saved.path, "utf8");
    assert.match(made, /^\d{15}\n$/);
    const key = page.getByLabel("Key", { exact: true });
    assert.equal(await key.inputValue(), made.trim());
    assert.equal(await key.getAttribute("type"), "password");
    await page.getByRole("button", { name: "Show key" }).click();
    assert.equal(await key.getAttribute("type"), "text");
    await page.getByRole("button", { name: "Hide key" }).click();
    assert.equal(await key.getAttribute("type"), "password");

    const [chooser] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.getByRole("button", { name: "Open key file" }).click(),
    ]);
    await chooser.setFiles(fileOf("my.key", `\ufeff  ${keyText}\r\n\r\n`));
    await page.waitForFunction((k) => document.getElementById("key").value === k, keyText);

    const [badChooser] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.getByRole("button", { name: "Open key file" }).click(),
    ]);
    await badChooser.setFiles(fileOf("bad.key", "000111222333444\n"));
    await page.waitForFunction(() => document.getElementById("warning").textContent.includes("bad.key"));
    assert.equal(await key.inputValue(), keyText);
  });

  it("keeps what it shows true to the work: focus, failures, the input and long results", async () => {
    await page.getByLabel("Text", { exact: true }).fill("first text");
    await typeKey(keyText);
    await run("Encipher");
    await page.waitForFunction(() => document.activeElement?.id === "download");
    assert.equal(await page.locator("#result").isVisible(), true);
    // A failure does not leave the earlier result standing beneath it.
    await typeKey("12345");
    await run("Encipher");
    assert.match(await warning(), /fifteen digits/);
    assert.equal(await page.locator("#result").isVisible(), false);
    // A file chosen is the input: the text box no longer seems to be.
    await openFile(fileOf("long.txt", seededBytes(100_000, 9)));
    assert.equal(await page.getByLabel("Text", { exact: true }).inputValue(), "");
    await typeKey(keyText);
    await run("Encipher");
    // A result too long to show has neither its box nor the box's label.
    assert.equal(await page.locator("#result").isVisible(), true);
    assert.equal(await page.locator("#output-label").isVisible(), false);
    assert.equal(await page.locator("#output").isVisible(), false);
  });

  it("reads in the dark scheme as in the light one: warnings and hints at 4.5:1 at least", async () => {
    // WCAG's contrast of two colours given as "rgb(r, g, b)", on Chromium's dark canvas.
    const luminance = (rgb) => {
      const [r, g, b] = rgb.match(/\d+/g).slice(0, 3).map((v) => {
        const c = Number(v) / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const contrast = (a, b) => {
      const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (high + 0.05) / (low + 0.05);
    };
    for (const scheme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme: scheme });
      const colours = await page.evaluate(() => {
        const colour = (selector) => getComputedStyle(document.querySelector(selector)).color;
        return { warning: colour(".warning"), hint: colour(".hint"), text: colour("body") };
      });
      const canvas = scheme === "dark" ? "rgb(18, 18, 18)" : "rgb(255, 255, 255)";
      for (const kind of ["warning", "hint"])
        assert.ok(contrast(colours[kind], canvas) >= 4.5, `${kind} in the ${scheme} scheme: ${colours[kind]}`);
    }
    await page.emulateMedia({ colorScheme: "light" });
  });

  it("works from the keyboard alone", async () => {
    await page.getByLabel("Text", { exact: true }).fill("keys only");
    await typeKey(keyText);
    // From the key field, Tab leads through its buttons to Encipher.
    await page.getByLabel("Key", { exact: true }).focus();
    for (const name of ["Show key", "Open key file", "New key", "Encipher"]) {
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement.textContent), name);
    }
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.querySelector("main").getAttribute("aria-busy") === "false");
    await page.getByRole("button", { name: "Download", exact: true }).focus();
    const saved = await downloadFrom(page, () => page.keyboard.press("Enter"), folder);
    assert.deepEqual(new Uint8Array(readFileSync(saved.path)), nativeEncipher(keyText, new TextEncoder().encode("keys only")));
  });

  it("takes a large file in pieces, with its progress", async () => {
    const size = 48 << 20;
    const path = fileOf("large.bin", seededBytes(size, 8));
    await openFile(path);
    await typeKey(keyText);
    // What the progress bar shows while the work runs.
    await page.evaluate(() => {
      window.progressSeen = [];
      const bar = document.getElementById("progress");
      bar.value = 0;
      window.progressTimer = setInterval(() => window.progressSeen.push(bar.value), 10);
    });
    await run("Encipher");
    const seen = await page.evaluate(() => {
      clearInterval(window.progressTimer);
      return window.progressSeen;
    });
    assert.ok(seen.some((v) => v > 0 && v < 1), `progress between 0 and 1: ${seen.slice(0, 20)}`);
    for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] >= seen[i - 1], "progress only grows");
    const saved = await download();
    const nativeDigest = createHash("sha256")
      .update(runProgram(["-e", "-k", "KEY", "-o", "-", "INPUT"], { key: keyText, input: readFileSync(path) }).stdout)
      .digest("hex");
    assert.equal(await digestOf(saved.path), nativeDigest);
  });

  it("runs opened from a file", async () => {
    const local = await browser.context.newPage();
    await local.goto(pathToFileURL(join(site, "index.html")).href);
    await local.getByLabel("Text", { exact: true }).fill("from the desktop");
    await local.getByLabel("Key", { exact: true }).fill(keyText);
    await local.getByRole("button", { name: "Encipher", exact: true }).click();
    const saved = await downloadFrom(local, () => local.getByRole("button", { name: "Download", exact: true }).click(), folder);
    assert.deepEqual(new Uint8Array(readFileSync(saved.path)), nativeEncipher(keyText, new TextEncoder().encode("from the desktop")));
    await local.close();
  });

  it("asks for nothing beyond its own page", () => {
    assert.deepEqual(server.requests.filter((r) => r !== "/"), []);
    const foreign = browser.requests.filter(
      (url) => !url.startsWith(`${server.origin}/`) && !url.startsWith("blob:") && !url.startsWith("file://"),
    );
    assert.deepEqual(foreign, []);
  });

  if (process.env.CIPHORA_SCREENSHOT) {
    it("leaves a screenshot", async () => {
      await page.getByLabel("Text", { exact: true }).fill("Dear friend,\nthe meeting is on Tuesday.");
      await typeKey(keyText);
      await run("Encipher");
      await page.screenshot({ path: process.env.CIPHORA_SCREENSHOT, fullPage: true });
    });
  }
});

function digestOf(path) {
  return new Promise((resolve, reject) => {
    const hash = createHash("sha256");
    createReadStream(path).on("data", (d) => hash.update(d)).on("end", () => resolve(hash.digest("hex"))).on("error", reject);
  });
}

