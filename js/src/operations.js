// The package's operations, on the module that the entry point bound: the
// same for import (index.js) and require() (require.js).
import { boundCiphora } from "./bound.js";

/** A new key's fifteen digits from the platform's random source: five groups, each uniform in 1 to 255. */
export const newKey = () => boundCiphora().newKey();
/** Reads a key as the program reads a key file. */
export const parseKey = (text) => boundCiphora().parseKey(text);
/** Enciphers bytes or a string (UTF-8) into the program's cipher text. */
export const encipher = (key, data) => boundCiphora().encipher(key, data);
/** Deciphers cipher text, also when an editor or a shell re-encoded it. */
export const decipher = (key, cipher) => boundCiphora().decipher(key, cipher);
/** The plain text with the program's judgement of it, { plain, judgement }: judgement.warnings says a wrong key. */
export const decipherJudged = (key, cipher) => boundCiphora().decipherJudged(key, cipher);
/** A TransformStream of Uint8Array that enciphers. */
export const encipherStream = (key) => boundCiphora().encipherStream(key);
/** A TransformStream of Uint8Array that deciphers; its `judgement` promise settles once the whole text has passed. */
export const decipherStream = (key) => boundCiphora().decipherStream(key);
/** Checks cipher text as ciphora -t does. */
export const check = (cipher) => boundCiphora().check(cipher);
/** The line ciphora -t says after a file's name, with what the text deciphers to when a judgement is given. */
export const checkReport = (result, judgement) => boundCiphora().checkReport(result, judgement);
/** Judges deciphered text as the program does before it asks "wrong key?". */
export const judgeText = (key, plain) => boundCiphora().judgeText(key, plain);
/** The version of libciphora in the module. */
export const version = () => boundCiphora().version();
/** The kernel path of the module: "simd128" or "scalar". */
export const kernelPath = () => boundCiphora().kernelPath();

export { CiphoraError, Key } from "./core.js";
