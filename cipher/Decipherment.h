#pragma once

#include <cstdint>

#include "CipherKey.h"
#include "TextLikeness.h"

namespace ciphora {

// All that deciphering a text tells of the key and of the cipher text: what
// every mode and every binding weighs before it takes a result, and what
// their warnings say.
struct Decipherment {
    TextVerdict text;                // on the start of the plain text
    int firstGroupOffBy = 0;         // when the text looks shifted: how far the key's first group looks off
    std::uint64_t length = 0;        // bytes deciphered
    std::uint64_t reducedCodes = 0;  // codes above 255, which no cipher writes
    std::uint64_t firstReduced = 0;  // the index (from 1) among the codes of the first of them
    int unfinishedDigits = 0;        // of a last code the text ended inside

    // Not text, but with no sign of a wrong key: bytes with a structure of
    // their own, as the right key gives a binary file.
    bool LooksLikeBinaryData() const { return !text.looksLikeText && !text.shift && !text.looksLikeNoise; }
    // The cipher text lost nothing on its way: no code cut short, none above 255.
    bool Whole() const { return unfinishedDigits == 0 && reducedCodes == 0; }
    // A result to take in place of its cipher text: text, and whole.
    bool Taken() const { return text.looksLikeText && Whole(); }
};

// The decipherment, with a key whose first group is `firstGroup`, of a plain
// text of `length` bytes that `text` judged.
Decipherment Judged(const TextVerdict& text, Byte firstGroup, std::uint64_t length);

}  // namespace ciphora
