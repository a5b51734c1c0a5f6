#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "CipherKey.h"

namespace ciphora {

// What the start of a plain text looks like.
struct TextVerdict {
    // At most 1 % control characters that text rarely holds (0-8, 14-31,
    // 127), and no sign of a shift.
    bool looksLikeText = true;
    // When the bytes would look like text with every one of them shifted
    // up by the same amount, that amount (1 to 255): what deciphering with a
    // wrong first key group gives, as the first stage adds that group.
    std::optional<int> shift;
    // Long enough for a wrong key to show: shorter texts pass for text by
    // chance too often (docs/judge.md).
    bool sure = true;
    // Its bytes spread over the values as evenly as a wrong key leaves them;
    // binary data with a structure of its own (a file of zeros) does not.
    bool looksLikeNoise = true;
};

// Judges the start of a plain text, its first 64 KiB, as a wrong key would
// leave it: bytes that are no text, or text with every byte shifted by the
// same amount (a wrong first key group), which keeps letters letters but
// moves the blanks and line ends away. Fed at any offsets, in any order; by
// one thread at a time.
class TextLikeness {
public:
    static constexpr std::uint64_t kLooked = 64u << 10;
    // The shortest text whose verdict is sure.
    static constexpr std::uint64_t kSurelyJudged = 192;

    void See(std::uint64_t offset, const void* data, std::size_t size);
    TextVerdict Verdict() const;

private:
    std::array<std::uint64_t, 256> counts_{};
    std::string start_;  // the bytes seen, which a script other than Latin is told by
    std::uint64_t seen_ = 0;
};

// How far the key group `used` is from the one that gives the text that a
// shift of `shift` gives: the group's value less `shift`, as the numbers
// people type (1 to 255) differ.
int FirstGroupOffBy(Byte used, int shift);

}  // namespace ciphora
