#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cipher/CipherKey.h"
#include "cipher/SubstitutionTables.h"

namespace ciphora::scalar {

// Byte by byte, with nothing but the tables: every processor has this path,
// and the vector paths leave it what does not fill a step of theirs.
bool Available();

// The last three stages, fixed for every run of 65536 positions that share
// the counters C3..C5 (KeyRuns.h), folded into one table: a value entering
// stage 2 to its code, and a code back to the value that entered stage 2.
std::array<Byte, 256> EncipherTail(const StageTables& forward, const StageOffsets& offsets);
std::array<Byte, 256> DecipherTail(const StageTables& inverse, const StageOffsets& offsets);

// The deciphering tables folded for the run of C3..C5 deciphered last, kept
// by the caller so that a text deciphered in many pieces folds them once per
// run rather than once per piece.
struct FoldedDecipherRun {
    static constexpr std::uint64_t kNoRun = ~std::uint64_t{0};
    std::uint64_t run = kNoRun;
    std::array<Byte, 256> inverseTail{};  // a code back through stages 4..2
    std::array<Byte, 256> toStage1{};     // a code back through stages 4..1
};

// `folded`, refolded for the run of the 1-based `position` unless it holds it.
const FoldedDecipherRun& FoldFor(const StageTables& inverse, const KeySchedule& schedule, std::uint64_t position,
                                 FoldedDecipherRun& folded);

// Enciphers `count` characters whose first has the 0-based index `first`,
// writing three digits per character and CR LF after every code that ends a
// line. Returns the end of what was written.
Byte* Encipher(const StageTables& forward, const KeySchedule& schedule, const Byte* plain, std::size_t count,
               std::uint64_t first, Byte* out);

// Deciphers `count` codes (each already reduced to 0..255) whose first has the
// 0-based index `first`, one plain byte per code.
void Decipher(const StageTables& inverse, const KeySchedule& schedule, const Byte* codes, std::size_t count,
              std::uint64_t first, Byte* plain, FoldedDecipherRun& folded);

// Deciphers up to `lines` canonical lines (CipherText.h) at the start of
// `text`, as many as follow one another; returns how many there were.
std::size_t DecipherLines(const StageTables& inverse, const KeySchedule& schedule, const Byte* text, std::size_t lines,
                          std::uint64_t first, Byte* plain, FoldedDecipherRun& folded);

// The 20 codes of a canonical line (62 bytes); false when it is not one.
bool ParseLine(const Byte* text, Byte* codes);

}  // namespace ciphora::scalar
