#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CipherKey.h"
#include "SubstitutionTables.h"
#include "cipher/kernels/KernelPaths.h"
#include "cipher/kernels/ScalarKernel.h"

namespace ciphora {

// The arithmetic of both directions for one key. A character's code depends
// only on its byte and its position, so a span can start anywhere: the
// counters for its first position are computed directly.
class CipherKernel {
public:
    // `path` must be one this processor has (IsAvailable); std::invalid_argument otherwise.
    // The kernel reads `tables` where they are, so they must outlive it.
    CipherKernel(const SubstitutionTables& tables, const CipherKey& key, KernelPath path = DefaultKernelPath());
    CipherKernel(SubstitutionTables&&, const CipherKey&, KernelPath = DefaultKernelPath()) = delete;

    // Enciphers `count` characters whose first has the 0-based index `first`,
    // writing three digits per character and CR LF after every code that ends
    // a line (SpanCipherSize bytes). Returns the end of what was written.
    Byte* Encipher(const Byte* plain, std::size_t count, std::uint64_t first, Byte* out) const;

    // The tables folded for the run of positions (KeyRuns.h) deciphered last.
    // Whoever deciphers a text in many pieces keeps one, so that they are
    // folded once per run rather than once per piece. Each thread needs its
    // own; one holds this kernel's tables only.
    class DecipherTables {
    private:
        friend class CipherKernel;
        scalar::FoldedDecipherRun folded_;
    };

    // Deciphers `count` codes (each already reduced to 0..255) whose first has
    // the 0-based index `first`, one plain byte per code.
    void Decipher(const Byte* codes, std::size_t count, std::uint64_t first, Byte* plain) const;
    void Decipher(const Byte* codes, std::size_t count, std::uint64_t first, Byte* plain, DecipherTables& tables) const;

    // Deciphers the canonical lines (CipherText.h) at the start of `text`, as
    // many as follow one another and `maxCodes` allows; the first code has
    // the index `first`. Returns the number of codes deciphered, 20 for every
    // 62 bytes.
    std::size_t DecipherCanonicalLines(const Byte* text, std::size_t size, std::uint64_t first, std::uint64_t maxCodes,
                                       Byte* plain) const;
    std::size_t DecipherCanonicalLines(const Byte* text, std::size_t size, std::uint64_t first, std::uint64_t maxCodes,
                                       Byte* plain, DecipherTables& tables) const;

    // Reads the 20 codes of a canonical line (62 bytes); false when it is not
    // one.
    static bool ParseCanonicalLine(const Byte* text, Byte* codes);

private:
    using Column = std::array<Byte, 256>;

    // The tables of one run of positions with the same counters C3..C5, for
    // the vector steps of either direction.
    struct EncipherColumns {
        Column fromStage1;            // the code of a value entering stage 1
        Column hundreds, tens, ones;  // the code's digits of a value entering stage 2
    };
    EncipherColumns EncipherColumnsOfRun(std::uint64_t position) const;

    // Enciphers `steps` vector steps, all in the run of C3..C5 of `first`.
    void EncipherSteps(const Byte* plain, std::size_t steps, std::uint64_t first, Byte* out) const;
    // Deciphers up to `steps` vector steps of canonical lines within `size`
    // bytes, all in the run of `first`; returns the steps deciphered.
    std::size_t DecipherSteps(const Byte* text, std::size_t size, std::size_t steps, std::uint64_t first, Byte* plain,
                              DecipherTables& tables) const;

    const SubstitutionTables* tables_;
    KeySchedule schedule_;
    CipherKey key_;
    const VectorKernel* vector_;  // none: the scalar path
};

}  // namespace ciphora
