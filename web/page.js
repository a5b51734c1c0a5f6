// The page: it gathers the input, the key and the wish, hands the work to the
// worker and offers what comes back. Classic script, inlined by the build,
// so that the page also runs opened from a file.
"use strict";

const ENCIPHER = 0;
const DECIPHER = 1;
const kShownText = 64 << 10; // results up to this size are shown, as text

const $ = (id) => document.getElementById(id);

// The worker, made from the text inlined in the page: a file:// page may not
// load a worker from a file, nor a module worker at all.
const worker = new Worker(
  URL.createObjectURL(new Blob([$("worker-source").textContent], { type: "text/javascript" })),
);

let nextId = 1;
const pending = new Map();
worker.onmessage = ({ data }) => {
  const work = pending.get(data.id);
  if (!work) return;
  if (data.progress !== undefined) return work.progress?.(data.progress, data.total);
  pending.delete(data.id);
  if (data.error) work.reject(Object.assign(new Error(data.error.message), { code: data.error.code }));
  else work.resolve(data);
};
worker.onerror = (event) => showFailure(`the worker failed: ${event.message}`);

function ask(message, progress) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, progress });
    worker.postMessage({ ...message, id });
  });
}

// The input: the file chosen or dropped, or the text, whichever came last.
let input = null;

function useFile(file) {
  input = { blob: file, name: file.name };
  // The text box would otherwise seem to be the input.
  $("text").value = "";
  $("source").textContent = `Input: the file ${file.name} (${sizeText(file.size)}).`;
}

function useText() {
  const text = $("text").value;
  input = text === "" ? null : { blob: new Blob([text]), name: "text", typed: true };
  $("source").textContent = input ? "Input: the text above." : "";
  if (input) $("file").value = "";
}

function sizeText(bytes) {
  const units = ["bytes", "KiB", "MiB", "GiB"];
  let unit = 0;
  let value = bytes;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    ++unit;
  }
  return unit === 0 ? `${bytes} bytes` : `${value.toFixed(1)} ${units[unit]}`;
}

// The name a result is offered under: NAME.cph, or NAME without .cph.
function resultName(name, direction, typed) {
  if (direction === ENCIPHER) return `${name}.cph`;
  if (name.endsWith(".cph") && name.length > 4) return name.slice(0, -4);
  return typed ? `${name}.txt` : `${name}.deciphered`;
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

function say(text) {
  $("status").textContent = text;
}

function warn(text) {
  $("warning").textContent = text;
  // On a small screen the warning may lie below what is shown.
  if (text !== "") $("warning").scrollIntoView({ block: "nearest" });
}

function showFailure(text) {
  warn(text);
  say("");
  // No earlier result stands under a new failure.
  result = null;
  $("result").hidden = true;
}

function setBusy(busy) {
  for (const id of ["encipher", "decipher", "check", "new-key"]) $(id).disabled = busy;
  document.querySelector("main").setAttribute("aria-busy", busy ? "true" : "false");
}

function showProgress(done, total) {
  $("progress").value = total > 0 ? done / total : 1;
  say(`Working: ${sizeText(done)} of ${sizeText(total)}.`);
}

let result = null;

function showResult(blob, name, head, size) {
  const shown = size <= kShownText;
  // What Copy gives: the result as it is, CR LF and all, where the text box
  // shows its line ends as LF.
  const text = shown ? new TextDecoder().decode(head) : "";
  result = { blob, name, text };
  $("result").hidden = false;
  $("result-name").textContent = `${name}, ${sizeText(size)}`;
  $("output").value = text;
  for (const id of ["output", "output-label", "copy"]) $(id).hidden = !shown;
}

function keyText() {
  return $("key").value.trim();
}

async function work(direction) {
  warn("");
  if (!input) return showFailure("Open or drop a file, or type a text, first.");
  if (keyText() === "") return showFailure("Type the key, or open a key file, first.");
  setBusy(true);
  $("result").hidden = true;
  $("progress").value = 0;
  try {
    const answer = await ask({ op: "run", direction, key: keyText(), blob: input.blob }, showProgress);
    const name = resultName(input.name, direction, input.typed);
    showResult(answer.blob, name, answer.head, answer.size);
    $("progress").value = 1;
    say(`${direction === ENCIPHER ? "Enciphered" : "Deciphered"}: ${name}, ${sizeText(answer.size)}.`);
    // Binary data is what the right key gives a binary file: said, not alarmed.
    if (direction === DECIPHER && answer.binaryData) say(`Deciphered: ${name}, ${sizeText(answer.size)}: binary data, not text.`);
    else if (direction === DECIPHER) warn(answer.warnings.join(". "));
  } catch (error) {
    showFailure(failureText(error));
  } finally {
    setBusy(false);
  }
}

function failureText(error) {
  switch (error.code) {
    case "key":
      return "The key must be fifteen digits: five groups of three, each from 001 to 255.";
    case "no-cipher-text":
      return "This is no cipher text: not a code in it. Nothing was deciphered.";
    default:
      return `It failed: ${error.message}`;
  }
}

// As ciphora -t reports.
async function checkInput() {
  warn("");
  if (!input) return showFailure("Open or drop a file, or type a text, first.");
  setBusy(true);
  try {
    const key = keyText();
    if (key !== "") await ask({ op: "parseKey", text: key });
    const { report, failed } = await ask({ op: "check", key, blob: input.blob }, showProgress);
    say(`${input.name}: ${report}`);
    if (failed) warn(`${input.name}: ${report}`);
  } catch (error) {
    showFailure(failureText(error));
  } finally {
    setBusy(false);
  }
}

async function newKey() {
  warn("");
  const { key } = await ask({ op: "newKey" });
  $("key").value = key;
  download(new Blob([`${key}\n`], { type: "text/plain" }), "ciphora.key");
  say("A new key is in the key field and offered as the file ciphora.key: keep it safe.");
}

async function openKeyFile(file) {
  warn("");
  try {
    const { key } = await ask({ op: "parseKey", text: new Uint8Array(await file.arrayBuffer()) });
    $("key").value = key;
    say(`The key of ${file.name} is in the key field.`);
  } catch (error) {
    showFailure(`${file.name}: ${failureText(error)}`);
  }
}

$("file").addEventListener("change", () => {
  const file = $("file").files[0];
  if (file) useFile(file);
});
$("text").addEventListener("input", useText);
$("open-key-file").addEventListener("click", () => $("key-file").click());
$("key-file").addEventListener("change", () => {
  const file = $("key-file").files[0];
  if (file) openKeyFile(file);
  $("key-file").value = "";
});
$("show-key").addEventListener("click", () => {
  const shown = $("key").type === "text";
  $("key").type = shown ? "password" : "text";
  $("show-key").setAttribute("aria-pressed", String(!shown));
  $("show-key").textContent = shown ? "Show key" : "Hide key";
});
$("new-key").addEventListener("click", newKey);
// A button disabled while it works loses the focus; it gets it back, or the
// result's Download button gets it when there is a result to take.
async function keepFocus(button, task) {
  await task();
  const target = !$("result").hidden && button !== "check" ? "download" : button;
  if (document.activeElement === document.body || document.activeElement === null) $(target).focus();
}
$("encipher").addEventListener("click", () => keepFocus("encipher", () => work(ENCIPHER)));
$("decipher").addEventListener("click", () => keepFocus("decipher", () => work(DECIPHER)));
$("check").addEventListener("click", () => keepFocus("check", checkInput));
$("download").addEventListener("click", () => result && download(result.blob, result.name));
$("copy").addEventListener("click", async () => {
  await navigator.clipboard.writeText(result.text);
  say("Copied.");
});

const drop = $("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  const file = event.dataTransfer.files[0];
  if (file) useFile(file);
});
// A file dropped beside the zone is not opened by the browser instead.
window.addEventListener("dragover", (event) => event.preventDefault());
window.addEventListener("drop", (event) => event.preventDefault());
