#include "WasmSimdKernel.h"

#include <wasm_simd128.h>

#include <algorithm>
#include <array>
#include <cstring>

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

// The codes of up to 16 digit triples (ASCII), lane by lane, or false when a
// byte is no digit or a code exceeds 255.
inline bool CodesOf(v128_t hundreds, v128_t tens, v128_t ones, v128_t& codes) {
    const v128_t zero = wasm_i8x16_splat('0');
    const v128_t nine = wasm_i8x16_splat(9);
    const v128_t two = wasm_i8x16_splat(2);
    const v128_t h = wasm_i8x16_sub(hundreds, zero);
    const v128_t t = wasm_i8x16_sub(tens, zero);
    const v128_t o = wasm_i8x16_sub(ones, zero);
    const v128_t notDigits =
        wasm_v128_or(wasm_u8x16_gt(h, nine), wasm_v128_or(wasm_u8x16_gt(t, nine), wasm_u8x16_gt(o, nine)));
    // Bytes have no multiplication: t * 10 is t * 8 + t * 2, h * 100 is
    // h * 64 + h * 32 + h * 4.
    const v128_t belowHundred = wasm_i8x16_add(o, wasm_i8x16_add(wasm_i8x16_shl(t, 3), wasm_i8x16_shl(t, 1)));
    const v128_t tooBig = wasm_v128_or(
        wasm_u8x16_gt(h, two), wasm_v128_and(wasm_i8x16_eq(h, two), wasm_u8x16_gt(belowHundred, wasm_i8x16_splat(55))));
    if (wasm_v128_any_true(wasm_v128_or(notDigits, tooBig))) return false;
    const v128_t timesHundred =
        wasm_i8x16_add(wasm_i8x16_add(wasm_i8x16_shl(h, 6), wasm_i8x16_shl(h, 5)), wasm_i8x16_shl(h, 2));
    codes = wasm_i8x16_add(belowHundred, timesHundred);
    return true;
}

// The hundreds, tens and ones of the 16 triples in 48 bytes (a, b, c).
inline bool CodesOfTriples(v128_t a, v128_t b, v128_t c, v128_t& codes) {
    const v128_t hab = wasm_i8x16_shuffle(a, b, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
    const v128_t tab = wasm_i8x16_shuffle(a, b, 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0);
    const v128_t oab = wasm_i8x16_shuffle(a, b, 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0);
    const v128_t h = wasm_i8x16_shuffle(hab, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
    const v128_t t = wasm_i8x16_shuffle(tab, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
    const v128_t o = wasm_i8x16_shuffle(oab, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
    return CodesOf(h, t, o, codes);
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

// Stops at the first line that is not canonical and reads nothing past it.
class DecipherBatches {
public:
    explicit DecipherBatches(const DecipherRun& run) : run_(run) {}

    std::size_t Decipher(const Byte* text, std::size_t lines, std::uint64_t first, Byte* plain) {
        std::size_t parsed = 0;
        while (parsed < lines && ParseLine(text + parsed * kLineLength, codes_.data() + parsed * kCodesPerLine))
            ++parsed;
        const std::size_t count = parsed * kCodesPerLine;
        const std::uint64_t position = first + 1;
        Byte c1 = static_cast<Byte>(run_.key1 + 1 + position);
        Byte c2 = static_cast<Byte>(run_.key2 + 1 + key_runs::C2Advances(position));
        std::uint64_t sameC2 = key_runs::LeftWithC2(position);
        for (std::size_t i = 0; i < count; ++i, ++c1, --sameC2) {
            if (sameC2 == 0) {
                ++c2;
                sameC2 = key_runs::kC2Run;
            }
            plain[i] = static_cast<Byte>(run_.inverse0[static_cast<Byte>(run_.toStage1[codes_[i]] - c2)] - c1);
        }
        return parsed;
    }

private:
    const DecipherRun& run_;
    // Room for the whole vector that the last codes of a line fill.
    std::array<Byte, kBatchCodes + kLanes> codes_;
};

}  // namespace

bool ParseLine(const Byte* text, Byte* codes) {
    if (text[60] != '\r' || text[61] != '\n') return false;
    // Codes 0..15 from bytes 0..47; codes 12..19 from bytes 36..59, read as
    // 16 bytes and 8, so that nothing past the line is read, and padded with
    // the digits of code 000.
    const v128_t zeros = wasm_i8x16_splat('0');
    const v128_t zerosAbove8 = wasm_i8x16_make(0, 0, 0, 0, 0, 0, 0, 0, '0', '0', '0', '0', '0', '0', '0', '0');
    const v128_t tail = wasm_v128_or(wasm_v128_load64_zero(text + 52), zerosAbove8);
    v128_t first;
    v128_t last;
    if (!CodesOfTriples(wasm_v128_load(text), wasm_v128_load(text + 16), wasm_v128_load(text + 32), first) ||
        !CodesOfTriples(wasm_v128_load(text + 36), tail, zeros, last))
        return false;
    wasm_v128_store(codes, first);
    wasm_v128_store64_lane(codes + 12, last, 0);
    return true;
}

static_assert(kBatchCodes % kLanes == 0, "a batch is whole vectors");

#include "BatchedLines.h"

}  // namespace ciphora::wasm_simd
