/*
 * Turns plain bytes into three-digit codes and back through five keyed substitution stages, each
 * indexed with a position-dependent offset from KeySchedule. Stages 2..4 are folded into one
 * 256-entry column per run of positions with one C3Advances value, so a character costs two stage
 * lookups plus that column. Encipher refolds its own column when the run changes, while Decipher
 * reuses the caller's FoldedDecipherRun. DecipherLines parses whole lines in batches and hands
 * their codes to Decipher.
 */
#include "ScalarKernel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "KeyRuns.h"
#include "cipher/CipherText.h"

namespace ciphora::scalar {

namespace {

using Column = std::array<Byte, 256>;

// Three characters per byte value from ZeroPad3, with no terminator, so Encipher writes a code
// with one three-byte memcpy.
struct DigitTable {
    std::array<std::array<char, 3>, 256> codes;
    DigitTable() {
        for (std::int32_t v = 0; v < 256; ++v) {
            std::int32_t n = v;
            const std::string text = ZeroPad3(n);
            std::copy(text.begin(), text.end(), codes[v].begin());
        }
    }
};

// Built on the first call and shared afterwards; the language makes that construction happen once,
// even across threads.
const DigitTable& Digits() {
    static const DigitTable table;
    return table;
}

}  // namespace

// The scalar path needs no processor feature.
bool Available() { return true; }

// Adds each stage's offset to the index before its lookup, with byte wrap: w = 250 with an offset
// of 10 reads entry 4.
Column EncipherTail(const StageTables& forward, const StageOffsets& offsets) {
    Column tail;
    for (int w = 0; w < 256; ++w) {
        Byte v = forward[2][static_cast<Byte>(w + offsets.values[2])];
        v = forward[3][static_cast<Byte>(v + offsets.values[3])];
        tail[w] = forward[4][static_cast<Byte>(v + offsets.values[4])];
    }
    return tail;
}

// Undoes EncipherTail in reverse stage order, subtracting each offset after the inverse lookup
// because enciphering added it before the forward one.
Column DecipherTail(const StageTables& inverse, const StageOffsets& offsets) {
    Column tail;
    for (int v = 0; v < 256; ++v) {
        Byte x = static_cast<Byte>(inverse[4][v] - offsets.values[4]);
        x = static_cast<Byte>(inverse[3][x] - offsets.values[3]);
        tail[v] = static_cast<Byte>(inverse[2][x] - offsets.values[2]);
    }
    return tail;
}

const FoldedDecipherRun& FoldFor(const StageTables& inverse, const KeySchedule& schedule, std::uint64_t position,
                                 FoldedDecipherRun& folded) {
    const std::uint64_t run = key_runs::C3Advances(position);
    // Pieces within one run reuse the tables, so only a change of run costs the 512 lookups of
    // refolding.
    if (folded.run == run) return folded;
    folded.inverseTail = DecipherTail(inverse, schedule.At(position));
    // C2 is not folded in because it changes within a run; Decipher subtracts it afterwards.
    for (int code = 0; code < 256; ++code) folded.toStage1[code] = inverse[1][folded.inverseTail[code]];
    folded.run = run;
    return folded;
}

Byte* Encipher(const StageTables& forward, const KeySchedule& schedule, const Byte* plain, std::size_t count,
               std::uint64_t first, Byte* out) {
    const auto& digits = Digits().codes;
    // Positions are 1-based. A text starting at index 25 is 5 codes into its line, so 15 codes
    // remain before CR LF.
    std::uint64_t position = first + 1;
    std::uint64_t untilLineEnd = kCodesPerLine - first % kCodesPerLine;
    Column tail{};
    // All ones, so the first pass builds the tail.
    std::uint64_t tailRun = ~std::uint64_t{0};
    while (count > 0) {
        const StageOffsets offsets = schedule.At(position);
        if (key_runs::C3Advances(position) != tailRun) {
            tail = EncipherTail(forward, offsets);
            tailRun = key_runs::C3Advances(position);
        }
        // Within a piece C2 stays fixed, and C1 steps once per character, wrapping at 256.
        const std::size_t run =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, key_runs::LeftWithC2(position)));
        Byte c1 = offsets.values[0];
        const Byte c2 = offsets.values[1];
        for (std::size_t i = 0; i < run; ++i, ++c1) {
            Byte v = forward[0][static_cast<Byte>(plain[i] + c1)];
            v = tail[forward[1][static_cast<Byte>(v + c2)]];
            std::memcpy(out, digits[v].data(), 3);
            out += 3;
            if (--untilLineEnd == 0) {
                *out++ = '\r';
                *out++ = '\n';
                untilLineEnd = kCodesPerLine;
            }
        }
        plain += run;
        count -= run;
        position += run;
    }
    return out;
}

void Decipher(const StageTables& inverse, const KeySchedule& schedule, const Byte* codes, std::size_t count,
              std::uint64_t first, Byte* plain, FoldedDecipherRun& folded) {
    // Also 1-based, as in Encipher, so both directions read the same offsets.
    std::uint64_t position = first + 1;
    while (count > 0) {
        const StageOffsets offsets = schedule.At(position);
        const Column& toStage1 = FoldFor(inverse, schedule, position, folded).toStage1;
        const std::size_t run =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, key_runs::LeftWithC2(position)));
        Byte c1 = offsets.values[0];
        const Byte c2 = offsets.values[1];
        for (std::size_t i = 0; i < run; ++i, ++c1) {
            // Reverses stage 1, then stage 0, each offset subtracted after its lookup.
            const Byte x = static_cast<Byte>(toStage1[codes[i]] - c2);
            plain[i] = static_cast<Byte>(inverse[0][x] - c1);
        }
        codes += run;
        plain += run;
        count -= run;
        position += run;
    }
}

// Reads every code of the line and decides once, at its end, whether they
// all were codes: nearly every line is, and a branch for each digit cost
// more than reading the rest of the rare line that is not. `codes` is
// written either way.
bool ParseLine(const Byte* text, Byte* codes) {
    // A line is 60 digits followed by CR LF; a wrong ending is refused before any digit is read.
    if (text[60] != '\r' || text[61] != '\n') return false;
    unsigned notACode = 0;
    for (std::size_t i = 0; i < kCodesPerLine; ++i) {
        const Byte* code = text + 3 * i;
        // Below '0' wraps round to far above 9.
        const unsigned hundreds = code[0] - unsigned{'0'};
        const unsigned tens = code[1] - unsigned{'0'};
        const unsigned ones = code[2] - unsigned{'0'};
        // "256" gives 256, which is above 255 and so refused; codes[i] still takes its low byte.
        const unsigned value = hundreds * 100 + tens * 10 + ones;
        notACode |= static_cast<unsigned>(hundreds > 9) | static_cast<unsigned>(tens > 9) |
                    static_cast<unsigned>(ones > 9) | static_cast<unsigned>(value > 255);
        codes[i] = static_cast<Byte>(value);
    }
    return notACode == 0;
}

std::size_t DecipherLines(const StageTables& inverse, const KeySchedule& schedule, const Byte* text, std::size_t lines,
                          std::uint64_t first, Byte* plain, FoldedDecipherRun& folded) {
    // 256 lines of 20 codes each, which puts 5120 bytes on the stack per call.
    constexpr std::size_t kBatchLines = 256;
    std::array<Byte, kBatchLines * kCodesPerLine> codes;
    std::size_t done = 0;
    while (done < lines) {
        const std::size_t batch = std::min(kBatchLines, lines - done);
        std::size_t parsed = 0;
        // Stops at the first line that does not parse, so only consecutive canonical lines are
        // deciphered.
        while (parsed < batch && ParseLine(text + (done + parsed) * kLineLength, codes.data() + parsed * kCodesPerLine))
            ++parsed;
        // Line done starts at code first + 20 * done; when nothing parsed, the count is 0 and
        // Decipher does nothing.
        Decipher(inverse, schedule, codes.data(), parsed * kCodesPerLine, first + done * kCodesPerLine,
                 plain + done * kCodesPerLine, folded);
        done += parsed;
        // A short batch means a line failed or the lines ran out; either way, the count so far is
        // final.
        if (parsed < batch) break;
    }
    return done;
}

}  // namespace ciphora::scalar
