// Compiled, not run: the package's types as a TypeScript program uses them.
import {
  CiphoraError, Key, check, decipher, decipherStream, encipher, encipherStream, judgeText, kernelPath, newKey, parseKey,
  version,
} from "ciphora";
import type { CheckResult, TextVerdict } from "ciphora";
import { bindCiphora, type Ciphora } from "ciphora/core";

const key: Key = parseKey("117032209004188\n");
const digits: string = newKey();
const cipher: Uint8Array = encipher(key, "text");
const plain: Uint8Array = decipher(digits, cipher);
const again: Uint8Array = encipher(key, plain);
const checked: CheckResult = check(cipher);
const sound: boolean = checked.sound && checked.line === 0 && checked.codes >= 0 && checked.reduced >= 0;
const verdict: TextVerdict = judgeText(key, plain);
const streamed: ReadableStream<Uint8Array> = new Blob(["text"]).stream().pipeThrough(encipherStream(key));
const back: ReadableStream<Uint8Array> = streamed.pipeThrough(decipherStream(key));
const values: readonly number[] = key.values;
const names: string[] = [version(), kernelPath(), String(key), String(sound), String(verdict.looksLikeText)];

try {
  decipher(key, "none");
} catch (error) {
  if (error instanceof CiphoraError) {
    const code: "no-cipher-text" | "key" | "argument" | "capacity" | "memory" | "state" = error.code;
    names.push(code);
  }
}

async function bind(module: WebAssembly.Module): Promise<Ciphora> {
  return bindCiphora(module, { CIPHORA_KERNEL: "scalar" });
}

// @ts-expect-error a key is not a number
encipher(117032209004188, "text");
// @ts-expect-error check takes one argument of data
check(key, cipher);

export { again, back, bind, names, values };
