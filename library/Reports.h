#pragma once

// The words of every report and warning on cipher text and its
// decipherment, built here once for the options form, the git filter, -t,
// the C interface and, through it, Python, npm and the page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cipher/CipherTextCheck.h"
#include "cipher/Decipherment.h"
#include "cipher/ReencodedCipherText.h"

namespace ciphora {

// What a check of cipher text found (CipherTextCheck's findings, or those
// the C interface hands back).
struct CheckFindings {
    std::optional<CipherTextCheck::Deviation> deviation;
    std::uint64_t codes = 0;
    std::uint64_t codesAbove255 = 0;
    CipherTextEncoding encoding = CipherTextEncoding::Bytes;
};
CheckFindings FindingsOf(const CipherTextCheck& check, CipherTextEncoding encoding);

// The line that -t reports on a text: sound or where it first departs, how
// it was stored, and, when it was deciphered, what it deciphers to.
std::string CheckReport(const CheckFindings& check, const std::optional<Decipherment>& deciphered);

// What a text that does not look like text says of the key that deciphered
// it: "the key may be wrong", and how far its first group looks off when the
// text looks shifted; or that it is binary data, which the right key gives.
std::string WhyNotTextWords(const Decipherment& deciphered);

// What the cipher text lost: a last code cut short, or codes above 255 that
// no cipher writes; nothing when it is whole.
std::optional<std::string> DamageWords(const Decipherment& deciphered);

// The warnings a decipherment deserves, in the order they are said: a last
// code cut short, codes above 255, a text that does not look like text.
std::vector<std::string> DeciphermentWarnings(const Decipherment& deciphered);

// What a refused key must be, wherever a key is refused.
inline constexpr const char* kWhatAKeyMustBe =
    "the key must be fifteen digits: five groups of three, each from 001 to 255";

// Why a short result keeps its cipher text beside it.
std::string TooFewBytesWords(std::uint64_t length);

}  // namespace ciphora
