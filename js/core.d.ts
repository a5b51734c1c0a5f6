// Types of the binding that index.js loads; for workers and hosts that load
// the WebAssembly module themselves.

import type { HostTransformStream, HostWasmModule } from "#host";
/** Bytes, or a string, which stands for its UTF-8 bytes. */
export type Data = Uint8Array | ArrayBuffer | ArrayBufferView | string;

/** A key, or its fifteen digits. */
export type KeyLike = Key | string;

export type ErrorCode = "argument" | "key" | "capacity" | "no-cipher-text" | "memory" | "state";

/** A failure of the cipher. */
export class CiphoraError extends Error {
  readonly name: "CiphoraError";
  /** "key": not fifteen digits in five groups from 001 to 255; "no-cipher-text": not a code in a text that is not empty. */
  readonly code: ErrorCode;
}

/** A key: five values from 1 to 255. */
export class Key {
  constructor(values: Iterable<number>);
  readonly values: readonly [number, number, number, number, number];
  /** The fifteen digits. */
  toString(): string;
  toJSON(): string;
}

/** The check of ciphora -t. */
export interface CheckResult {
  /** Laid out as the cipher writes it. */
  sound: boolean;
  /** Where the text first departs from that layout, from 1; 0 when it does not. */
  line: number;
  column: number;
  /** The codes of three digits read. */
  codes: number;
  /** The codes above 255, which deciphering reduces by 256. */
  reduced: number;
  /** How the text was stored: "bytes", "UTF-8 with a byte-order mark", "UTF-16LE with a byte-order mark", ... */
  encoding: Encoding;
  /** How it first departs ("a digit or CR LF expected"); "" when it does not. */
  deviation: string;
}

/** How cipher text was stored, as its first bytes tell. */
export type Encoding =
  | "bytes"
  | "UTF-8 with a byte-order mark"
  | "UTF-16LE with a byte-order mark"
  | "UTF-16BE with a byte-order mark";

/** The kernel path of a module: its SIMD one, or the scalar one. */
export type KernelPath = "simd128" | "scalar";

/** What deciphered text looks like, as the program judges it before it asks "wrong key?". */
export interface TextVerdict {
  looksLikeText: boolean;
  /** When the bytes look shifted: how far the key's first group looks off; else 0. */
  firstGroupOffBy: number;
}

/** All that the program weighs before it takes a decipherment (ciphora -d -i, -t), with its warnings on it. */
export interface Judgement {
  looksLikeText: boolean;
  /** When the bytes look shifted: how far the key's first group looks off; else 0. */
  firstGroupOffBy: number;
  /** No text, but bytes with a structure of their own, as the right key gives a binary file. */
  binaryData: boolean;
  /** Long enough (192 bytes, or empty) for a wrong key to show. */
  sure: boolean;
  /** Whether ciphora -d -i takes the result in place of its cipher text. */
  taken: boolean;
  /** The bytes deciphered. */
  length: number;
  /** Codes above 255, each counted once. */
  reducedCodes: number;
  /** The index (from 1) among the codes of the first of them; 0 when none. */
  firstReduced: number;
  /** The digits (1 or 2) of a last code the text ended inside; 0 when none. */
  unfinishedDigits: number;
  /** The program's warnings on it, a line each, in its words: what ciphora -d says. */
  warnings: string[];
}

/** A text deciphered in one call, with the program's judgement of it. */
export interface Deciphered {
  plain: Uint8Array;
  judgement: Judgement;
}

/** A TransformStream that deciphers, with the program's judgement of the whole text once it has passed (rejected with what failed the stream). */
export interface DecipherStream extends HostTransformStream<Data, Uint8Array> {
  readonly judgement: Promise<Judgement>;
}

export interface DecipherNotes {
  reducedCodes: number;
  firstReduced: number;
  unfinishedDigits: number;
  encoding: Encoding;
}

/** A text enciphered or deciphered in pieces; free it when done. */
export class CipherStream {
  feed(data: Data): Uint8Array;
  feedInto(data: Uint8Array, take: (piece: Uint8Array) => void): void;
  finish(): Uint8Array;
  notes(): DecipherNotes;
  verdict(): TextVerdict;
  /** What was deciphered so far judged, its ending included once finished. */
  judgement(): Judgement;
  free(): void;
}

/** A check of cipher text in pieces; free it when done. */
export class CipherChecker {
  feed(data: Data): void;
  finish(): CheckResult;
  free(): void;
}

export interface Ciphora {
  version(): string;
  kernelPath(): KernelPath;
  parseKey(text: string | Uint8Array): Key;
  /** A new key's fifteen digits, from the platform's random source. */
  newKey(): string;
  encipher(key: KeyLike, data: Data): Uint8Array;
  decipher(key: KeyLike, cipher: Data): Uint8Array;
  encipherStream(key: KeyLike): HostTransformStream<Data, Uint8Array>;
  decipherStream(key: KeyLike): DecipherStream;
  decipherJudged(key: KeyLike, cipher: Data): Deciphered;
  check(cipher: Data): CheckResult;
  /** The line ciphora -t says after a file's name; with a judgement, what the text deciphers to too. */
  checkReport(result: CheckResult, judgement?: Judgement | null): string;
  judgeText(key: KeyLike, plain: Data): TextVerdict;
  open(key: KeyLike, direction: 0 | 1): CipherStream;
  openChecker(): CipherChecker;
}

export const ENCIPHER: 0;
export const DECIPHER: 1;

/** Binds a compiled module; `environment` is what its getenv sees (CIPHORA_KERNEL). */
export function bindCiphora(module: HostWasmModule, environment?: Record<string, string>): Promise<Ciphora>;
/** The same at once, where the host instantiates modules of any size at once (Node, a worker; not a browser's main thread). */
export function bindCiphoraSync(module: HostWasmModule, environment?: Record<string, string>): Ciphora;
export function bytesOf(data: Data): Uint8Array;
export function concatenate(pieces: Uint8Array[]): Uint8Array;
