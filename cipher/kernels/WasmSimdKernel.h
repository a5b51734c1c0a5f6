#pragma once

#include "VectorKernel.h"
#include "cipher/CipherKey.h"

namespace ciphora::wasm_simd {

// Steps of one line: 20 codes. The two table lookups of a character (stage0
// and fromStage1 when enciphering, toStage1 and inverse0 when deciphering,
// the stages after stage 0 folded per run of positions whose C3..C5 agree)
// stay byte loads: a 256-entry lookup would take sixteen i8x16.swizzle, which
// measured slower. The vectors form the digits of 16 codes at once, and read
// and check a line's 60 digits. Built into the module for engines that
// validate SIMD; the scalar module has no such path.
extern const VectorKernel kKernel;

// The 20 codes of a canonical line (62 bytes); false when it is not one.
bool ParseLine(const Byte* text, Byte* codes);

}  // namespace ciphora::wasm_simd
