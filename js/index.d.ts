import type { HostTransformStream } from "#host";
import type { CheckResult, Data, Deciphered, DecipherStream, Judgement, KeyLike, TextVerdict } from "./core.js";
export { CiphoraError, Key } from "./core.js";
export type {
  CheckResult, Data, Deciphered, DecipherStream, Encoding, ErrorCode, Judgement, KernelPath, KeyLike, TextVerdict,
} from "./core.js";

/** Reads a key as the ciphora program reads a key file; CiphoraError "key" otherwise. */
export function parseKey(text: string | Uint8Array): import("./core.js").Key;
/** Fifteen digits from crypto.getRandomValues: five groups, each from 001 to 255. */
export function newKey(): string;
/** The program's cipher text of `data` (a string is UTF-8). */
export function encipher(key: KeyLike, data: Data): Uint8Array;
/** The plain text of `cipher`, read as leniently as the program reads it; CiphoraError "no-cipher-text" for a text without a code. */
export function decipher(key: KeyLike, cipher: Data): Uint8Array;
/** Enciphers the Uint8Array pieces written to it. */
export function encipherStream(key: KeyLike): HostTransformStream<Data, Uint8Array>;
/** The plain text with the program's judgement of it; `judgement.warnings` holds the program's words on a wrong key. */
export function decipherJudged(key: KeyLike, cipher: Data): Deciphered;
/** Deciphers the Uint8Array pieces written to it; `judgement` settles with the program's judgement once the whole text has passed. */
export function decipherStream(key: KeyLike): DecipherStream;
/** Checks cipher text as ciphora -t does. */
export function check(cipher: Data): CheckResult;
/** The line ciphora -t says after a file's name ("sound cipher text, 40 code(s)"), with what the text deciphers to when a judgement is given. */
export function checkReport(result: CheckResult, judgement?: Judgement | null): string;
/** Judges deciphered text as the program does before it asks "wrong key?". */
export function judgeText(key: KeyLike, plain: Data): TextVerdict;
/** The version of libciphora. */
export function version(): string;
/** The kernel path in use: "simd128" or "scalar". */
export function kernelPath(): import("./core.js").KernelPath;
