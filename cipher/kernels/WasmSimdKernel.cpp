#include "WasmSimdKernel.h"

#include <wasm_simd128.h>

#include <algorithm>
#include <array>

#include "KeyRuns.h"
#include "cipher/CipherText.h"

namespace ciphora::wasm_simd {

namespace {

// Lines are taken 16 at a time: 320 codes, whose lookups are done before
// the first line is written.
constexpr std::size_t kBatchLines = 16;
constexpr std::size_t kBatchCodes = kBatchLines * kCodesPerLine;
constexpr std::size_t kLanes = 16;

// The hundreds, tens and ones of 8 values up to 255 in 16-bit lanes: v / 100
// is (v * 41) >> 12, and for r up to 99, r / 10 is (r * 103) >> 10.
struct Digits16 {
    v128_t hundreds, tens, ones;
};

inline Digits16 DigitsOfWide(v128_t values) {
    const v128_t hundreds = wasm_u16x8_shr(wasm_i16x8_mul(values, wasm_i16x8_splat(41)), 12);
    const v128_t belowHundred = wasm_i16x8_sub(values, wasm_i16x8_mul(hundreds, wasm_i16x8_splat(100)));
    const v128_t tens = wasm_u16x8_shr(wasm_i16x8_mul(belowHundred, wasm_i16x8_splat(103)), 10);
    const v128_t ones = wasm_i16x8_sub(belowHundred, wasm_i16x8_mul(tens, wasm_i16x8_splat(10)));
    return {hundreds, tens, ones};
}

// Writes the ASCII digits of 16 codes, three to a code, side by side.
inline void StoreDigits(v128_t codes, Byte* out) {
    const Digits16 low = DigitsOfWide(wasm_u16x8_extend_low_u8x16(codes));
    const Digits16 high = DigitsOfWide(wasm_u16x8_extend_high_u8x16(codes));
    const v128_t zero = wasm_i8x16_splat('0');
    const v128_t h = wasm_i8x16_add(wasm_u8x16_narrow_i16x8(low.hundreds, high.hundreds), zero);
    const v128_t t = wasm_i8x16_add(wasm_u8x16_narrow_i16x8(low.tens, high.tens), zero);
    const v128_t o = wasm_i8x16_add(wasm_u8x16_narrow_i16x8(low.ones, high.ones), zero);
    // Hundreds and tens first, the ones into the gaps.
    const v128_t ht0 = wasm_i8x16_shuffle(h, t, 0, 16, 0, 1, 17, 0, 2, 18, 0, 3, 19, 0, 4, 20, 0, 5);
    const v128_t ht1 = wasm_i8x16_shuffle(h, t, 21, 0, 6, 22, 0, 7, 23, 0, 8, 24, 0, 9, 25, 0, 10, 26);
    const v128_t ht2 = wasm_i8x16_shuffle(h, t, 0, 11, 27, 0, 12, 28, 0, 13, 29, 0, 14, 30, 0, 15, 31, 0);
    wasm_v128_store(out, wasm_i8x16_shuffle(ht0, o, 0, 1, 16, 3, 4, 17, 6, 7, 18, 9, 10, 19, 12, 13, 20, 15));
    wasm_v128_store(out + 16, wasm_i8x16_shuffle(ht1, o, 0, 21, 2, 3, 22, 5, 6, 23, 8, 9, 24, 11, 12, 25, 14, 15));
    wasm_v128_store(out + 32, wasm_i8x16_shuffle(ht2, o, 26, 1, 2, 27, 4, 5, 28, 7, 8, 29, 10, 11, 30, 13, 14, 31));
}

// The codes of `count` characters from the 0-based index `first`, by the two
// lookups of a run: C1 moves at every position, C2 where position + 1
// reaches a multiple of 256.
inline void EncipherCodes(const EncipherRun& run, const Byte* plain, std::size_t count, std::uint64_t first,
                          Byte* codes) {
    const std::uint64_t position = first + 1;
    Byte c1 = static_cast<Byte>(run.key1 + 1 + position);
    Byte c2 = static_cast<Byte>(run.key2 + 1 + key_runs::C2Advances(position));
    std::uint64_t sameC2 = key_runs::LeftWithC2(position);
    for (std::size_t i = 0; i < count; ++i, ++c1, --sameC2) {
        if (sameC2 == 0) {
            ++c2;
            sameC2 = key_runs::kC2Run;
        }
        codes[i] = run.fromStage1[static_cast<Byte>(run.stage0[static_cast<Byte>(plain[i] + c1)] + c2)];
    }
}

// Writes the lines of a batch from its codes: the digits of codes 0..15 of
// a line, then those of codes 4..19 over the last of them, then CR LF.
class EncipherBatches {
public:
    explicit EncipherBatches(const EncipherRun& run) : run_(run) {}

    void Encipher(const Byte* plain, std::size_t lines, std::uint64_t first, Byte* out) {
        EncipherCodes(run_, plain, lines * kCodesPerLine, first, codes_.data());
        for (std::size_t line = 0; line < lines; ++line) {
            const Byte* codes = codes_.data() + line * kCodesPerLine;
            Byte* lineOut = out + line * kLineLength;
            StoreDigits(wasm_v128_load(codes), lineOut);
            StoreDigits(wasm_v128_load(codes + 4), lineOut + 12);
            lineOut[60] = '\r';
            lineOut[61] = '\n';
        }
    }

private:
    const EncipherRun& run_;
    std::array<Byte, kBatchCodes> codes_;
};

}  // namespace

static_assert(kBatchCodes % kLanes == 0, "a batch is whole vectors");

#include "BatchedLines.h"

// Deciphering takes the scalar path: the vectors' reading of a line (shuffles
// of two vectors) measured slower in V8 than the scalar loop, which the
// compiler vectorizes itself in this module.
const VectorKernel kKernel{kCodesPerLine, EncipherLines<EncipherBatches>, nullptr};

}  // namespace ciphora::wasm_simd
