#pragma once

#include <array>
#include <cstdint>

#include "CipherKey.h"

namespace ciphora {

inline constexpr int kStages = 5;

// One stage of the substitution: what each byte 0..255 becomes.
using StageTable = std::array<Byte, 256>;
using StageTables = std::array<StageTable, kStages>;

// The cipher's substitution: five permutations of 0..255. Enciphering takes
// a byte through forward[0] up to forward[4], deciphering through inverse[4]
// down to inverse[0].
struct SubstitutionTables {
    StageTables forward{};
    StageTables inverse{};
    bool operator==(const SubstitutionTables&) const = default;
};

// Whether the stage takes every byte to a different byte.
constexpr bool IsPermutation(const StageTable& stage) {
    std::array<bool, 256> taken{};
    for (const Byte value : stage) {
        if (taken[value]) return false;
        taken[value] = true;
    }
    return true;
}

constexpr bool EveryStageIsAPermutation(const StageTables& stages) {
    for (const StageTable& stage : stages)
        if (!IsPermutation(stage)) return false;
    return true;
}

// The stages that undo `forward`, each a permutation itself. Meaningful only
// where every stage of `forward` is a permutation.
constexpr StageTables InverseOf(const StageTables& forward) {
    StageTables inverse{};
    for (int stage = 0; stage < kStages; ++stage)
        for (int value = 0; value < 256; ++value) inverse[stage][forward[stage][value]] = static_cast<Byte>(value);
    return inverse;
}

// The tables of the permutations `forward`, with their inverse derived.
constexpr SubstitutionTables WithInverse(const StageTables& forward) { return {forward, InverseOf(forward)}; }

// Whether `inverse` takes every byte back, both ways round, in every stage.
constexpr bool InverseUndoesForward(const SubstitutionTables& tables) {
    for (int stage = 0; stage < kStages; ++stage)
        for (int value = 0; value < 256; ++value) {
            if (tables.inverse[stage][tables.forward[stage][value]] != value) return false;
            if (tables.forward[stage][tables.inverse[stage][value]] != value) return false;
        }
    return true;
}

// The tables built into the program. Cipher texts can be exchanged only
// between builds with the same tables.
const SubstitutionTables& DefaultSubstitutionTables();

}  // namespace ciphora
