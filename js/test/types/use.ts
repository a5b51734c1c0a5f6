// Compiled, not run: the package's types as a TypeScript program uses them.
import {
  CiphoraError, Key, check, checkReport, decipher, decipherJudged, decipherStream, encipher, encipherStream, judgeText, kernelPath,
  newKey, parseKey, version,
} from "ciphora";
import type { CheckResult, Deciphered, DecipherStream, Judgement, TextVerdict } from "ciphora";
import { bindCiphora, DECIPHER, type Ciphora } from "ciphora/core";

const key: Key = parseKey("117032209004188\n");
const digits: string = newKey();
const cipher: Uint8Array = encipher(key, "text");
const plain: Uint8Array = decipher(digits, cipher);
const again: Uint8Array = encipher(key, plain);
const checked: CheckResult = check(cipher);
const sound: boolean = checked.sound && checked.line === 0 && checked.codes >= 0 && checked.reduced >= 0;
const verdict: TextVerdict = judgeText(key, plain);
const report: string = checkReport(checked);
const streamed: ReadableStream<Uint8Array> = new Blob(["text"]).stream().pipeThrough(encipherStream(key));
const deciphering: DecipherStream = decipherStream(key);
const back: ReadableStream<Uint8Array> = streamed.pipeThrough(deciphering);
const streamedJudgement: Promise<string[]> = deciphering.judgement.then((judgement: Judgement) => judgement.warnings);
const judged: Deciphered = decipherJudged(key, cipher);
const wrongKey: boolean = !judged.judgement.looksLikeText && !judged.judgement.binaryData && judged.plain.length >= 0;
const values: readonly number[] = key.values;
const names: string[] = [version(), kernelPath(), String(key), String(sound), String(verdict.looksLikeText), String(wrongKey)];
void streamedJudgement;
const path: "simd128" | "scalar" = kernelPath();
const stored: "bytes" | "UTF-8 with a byte-order mark" | "UTF-16LE with a byte-order mark" | "UTF-16BE with a byte-order mark" =
  checked.encoding;
names.push(path, stored);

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

// What a stream deciphered, judged, and the line ciphora -t says with it.
function judgedReport(ciphora: Ciphora, cipherText: Uint8Array): string {
  const stream = ciphora.open(key, DECIPHER);
  stream.feed(cipherText);
  stream.finish();
  const judgement: Judgement = stream.judgement();
  stream.free();
  const warnings: string[] = judgement.warnings;
  const counts: number = judgement.length + judgement.reducedCodes + judgement.firstReduced + judgement.unfinishedDigits;
  const flags: boolean = judgement.looksLikeText && judgement.sure && judgement.taken && !judgement.binaryData;
  return `${ciphora.checkReport(ciphora.check(cipherText), judgement)} ${warnings.join()} ${counts} ${flags}`;
}

// @ts-expect-error a key is not a number
encipher(117032209004188, "text");
// @ts-expect-error check takes one argument of data
check(key, cipher);
// @ts-expect-error a report is of a check result, not of data
checkReport(cipher);

export { again, back, bind, judgedReport, names, report, values };
