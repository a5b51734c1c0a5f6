/*
 * Enciphers and deciphers spans of positions with one key, through a vector path when the chosen
 * KernelPath has one and the scalar kernel otherwise. Encipher splits a span into vector steps,
 * each starting at a line start and lying inside one run of C3..C5 (key_runs::LeftWithTail), and
 * leaves the pieces between to scalar code. DecipherCanonicalLines alternates the same vector
 * steps with scalar line-by-line parsing and stops at the first line that is not canonical. The
 * per-run tables are built afresh for each enciphering call, and for deciphering they are folded
 * into a DecipherTables that the caller may keep.
 */
#include "CipherKernel.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

#include "CipherText.h"
#include "cipher/kernels/KeyRuns.h"

namespace ciphora {

// vector_ is looked up before the availability check, but the throw still comes before the kernel
// exists, so no kernel is ever built on a path the processor lacks.
CipherKernel::CipherKernel(const SubstitutionTables& tables, const CipherKey& key, KernelPath path)
    : tables_(&tables), schedule_(key), key_(key), vector_(Describe(path).vector) {
    if (!IsAvailable(path))
        throw std::invalid_argument("this processor has no cipher kernel path " + std::string(KernelPathName(path)));
}

CipherKernel::EncipherColumns CipherKernel::EncipherColumnsOfRun(std::uint64_t position) const {
    // The tail maps a value entering stage 2 to its code. The columns built from it serve every
    // position of a run, where C3..C5 stay the same.
    const Column tail = scalar::EncipherTail(tables_->forward, schedule_.At(position));
    EncipherColumns columns;
    for (int v = 0; v < 256; ++v) {
        // Stage 1 composed with the tail, so one lookup takes a value entering stage 1 to its
        // code.
        columns.fromStage1[v] = tail[tables_->forward[1][v]];
        // Each code is split into its three ASCII digits ahead of time, e.g. 209 gives '2', '0',
        // '9' and 7 gives '0', '0', '7'.
        columns.hundreds[v] = static_cast<Byte>('0' + tail[v] / 100);
        columns.tens[v] = static_cast<Byte>('0' + tail[v] / 10 % 10);
        columns.ones[v] = static_cast<Byte>('0' + tail[v] % 10);
    }
    return columns;
}

void CipherKernel::EncipherSteps(const Byte* plain, std::size_t steps, std::uint64_t first, Byte* out) const {
    assert(first % kCodesPerLine == 0 && "steps start at a line start");
    assert(steps * vector_->stepCodes <= key_runs::LeftWithTail(first + 1) && "steps lie in one run of C3..C5");
    // The +1 turns the 0-based index into the 1-based position that KeySchedule::At and key_runs
    // use.
    const EncipherColumns columns = EncipherColumnsOfRun(first + 1);
    const StageTables& forward = tables_->forward;
    // C1 and C2 change within a run, so the vector path gets the stage 0 and 1 tables and K1, K2
    // along with the columns.
    const EncipherRun run{forward[0].data(),       forward[1].data(),   columns.fromStage1.data(),
                          columns.hundreds.data(), columns.tens.data(), columns.ones.data(),
                          key_.values[0],          key_.values[1]};
    vector_->encipherSteps(run, plain, steps, first, out);
}

std::size_t CipherKernel::DecipherSteps(const Byte* text, std::size_t size, std::size_t steps, std::uint64_t first,
                                        Byte* plain, DecipherTables& tables) const {
    assert(steps * vector_->stepCodes <= key_runs::LeftWithTail(first + 1) && "steps lie in one run of C3..C5");
    // A step needs at least its lines; the path may want more to read.
    if (size < SpanCipherSize(0, vector_->stepCodes)) return 0;
    const StageTables& inverse = tables_->inverse;
    // The folded tables are kept in the caller's DecipherTables, for the run of position first +
    // 1.
    const scalar::FoldedDecipherRun& folded = scalar::FoldFor(inverse, schedule_, first + 1, tables.folded_);
    const DecipherRun run{inverse[0].data(),      inverse[1].data(), folded.inverseTail.data(),
                          folded.toStage1.data(), key_.values[0],    key_.values[1]};
    return vector_->decipherSteps(run, text, size, steps, first, plain);
}

Byte* CipherKernel::Encipher(const Byte* plain, std::size_t count, std::uint64_t first, Byte* out) const {
    // Without a vector kernel, the whole span goes to the scalar path in one call.
    if (vector_ == nullptr) return scalar::Encipher(tables_->forward, schedule_, plain, count, first, out);
    const std::size_t step = vector_->stepCodes;
    while (count > 0) {
        const bool atLineStart = first % kCodesPerLine == 0;
        const std::uint64_t inRun = std::min<std::uint64_t>(count, key_runs::LeftWithTail(first + 1));
        // Vector steps only start at a line start, as EncipherSteps asserts. If fewer codes than
        // one step are left in the run, steps is 0 and the line is done by scalar code.
        const std::size_t steps = atLineStart ? static_cast<std::size_t>(inRun / step) : 0;
        if (steps > 0) {
            EncipherSteps(plain, steps, first, out);
            const std::size_t done = steps * step;
            plain += done;
            count -= done;
            first += done;
            // Since the steps began at a line start, their bytes equal those of `done` codes from
            // index 0. For example, 40 codes give 2 lines of 62 bytes, 124 bytes.
            out += SpanCipherSize(0, done);
            continue;
        }
        // Up to the next line start, or a line across the end of a run.
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, kCodesPerLine - first % kCodesPerLine));
        out = scalar::Encipher(tables_->forward, schedule_, plain, part, first, out);
        plain += part;
        count -= part;
        first += part;
    }
    return out;
}

void CipherKernel::Decipher(const Byte* codes, std::size_t count, std::uint64_t first, Byte* plain) const {
    // A fresh DecipherTables makes every call fold anew. Callers deciphering in pieces use the
    // overload that takes their own.
    DecipherTables tables;
    Decipher(codes, count, first, plain, tables);
}

void CipherKernel::Decipher(const Byte* codes, std::size_t count, std::uint64_t first, Byte* plain,
                            DecipherTables& tables) const {
    // Codes already read are always deciphered by the scalar path.
    scalar::Decipher(tables_->inverse, schedule_, codes, count, first, plain, tables.folded_);
}

bool CipherKernel::ParseCanonicalLine(const Byte* text, Byte* codes) { return scalar::ParseLine(text, codes); }

std::size_t CipherKernel::DecipherCanonicalLines(const Byte* text, std::size_t size, std::uint64_t first,
                                                 std::uint64_t maxCodes, Byte* plain) const {
    DecipherTables tables;
    return DecipherCanonicalLines(text, size, first, maxCodes, plain, tables);
}

std::size_t CipherKernel::DecipherCanonicalLines(const Byte* text, std::size_t size, std::uint64_t first,
                                                 std::uint64_t maxCodes, Byte* plain, DecipherTables& tables) const {
    // A step of 0 means there is no vector decipherment, so only the scalar lines below run.
    const std::size_t step = vector_ == nullptr || vector_->decipherSteps == nullptr ? 0 : vector_->stepCodes;
    std::size_t done = 0;
    for (;;) {
        // These are the codes maxCodes still allows, with 0 once it is reached.
        const std::uint64_t codesLeft = maxCodes > done ? maxCodes - done : 0;
        if (step > 0) {
            const std::uint64_t inRun = std::min(codesLeft, key_runs::LeftWithTail(first + done + 1));
            const std::size_t steps = static_cast<std::size_t>(inRun / step);
            if (steps > 0) {
                const std::size_t deciphered = DecipherSteps(text, size, steps, first + done, plain, tables);
                const std::size_t codes = deciphered * step;
                text += SpanCipherSize(0, codes);
                size -= SpanCipherSize(0, codes);
                plain += codes;
                done += codes;
                // Only when every step was deciphered does the vector path go on. Fewer means a
                // line stopped it, and that line is left to the scalar code below.
                if (deciphered == steps) continue;
            }
        }
        // Up to the next vector step (a line across the end of a run, or the
        // line that stopped the vectors), or to the end, line by line.
        std::size_t lines =
            static_cast<std::size_t>(std::min<std::uint64_t>(size / kLineLength, codesLeft / kCodesPerLine));
        // This caps the scalar pass at one step's lines, so the loop returns to the vector path as
        // soon as it can.
        if (step > 0) lines = std::min<std::size_t>(lines, step / kCodesPerLine);
        const std::size_t parsed =
            scalar::DecipherLines(tables_->inverse, schedule_, text, lines, first + done, plain, tables.folded_);
        text += parsed * kLineLength;
        size -= parsed * kLineLength;
        plain += parsed * kCodesPerLine;
        done += parsed * kCodesPerLine;
        // The loop ends on no room, on maxCodes being reached, or on a line that is not canonical
        // (fewer parsed than asked).
        if (parsed == 0 || parsed < lines) return done;
    }
}

}  // namespace ciphora
