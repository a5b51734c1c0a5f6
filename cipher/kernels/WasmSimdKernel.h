#pragma once

#include "VectorKernel.h"
#include "cipher/CipherKey.h"

namespace ciphora::wasm_simd {

// Steps of one line: 20 codes. WebAssembly's i8x16.swizzle looks up in one
// 16-byte register and gives 0 for an index past it, so a 256-entry lookup
// is sixteen of them, ORed; the stages after stage 0 are folded into one
// table per run of positions whose C3..C5 agree, which leaves two lookups per
// character, as on NEON. Built into the module for engines that validate
// SIMD; the scalar module has no such path.
extern const VectorKernel kKernel;

// The 20 codes of a canonical line (62 bytes); false when it is not one.
bool ParseLine(const Byte* text, Byte* codes);

}  // namespace ciphora::wasm_simd
