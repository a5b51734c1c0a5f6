#pragma once

#include "VectorKernel.h"
#include "cipher/CipherKey.h"

namespace ciphora::wasm_simd {

// Enciphering in steps of one line: 20 codes. The two table lookups of a
// character (stage0 and fromStage1, the stages after stage 0 folded per run
// of positions whose C3..C5 agree) stay byte loads: a 256-entry lookup would
// take sixteen i8x16.swizzle, which measured slower. The vectors form the
// digits of 16 codes at once. Deciphering is the scalar path's. Built into
// the module for engines that validate SIMD; the scalar module has no such
// path.
extern const VectorKernel kKernel;

}  // namespace ciphora::wasm_simd
