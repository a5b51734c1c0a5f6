#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/CipherKernel.h"
#include "cipher/CipherKey.h"
#include "cipher/CipherText.h"
#include "cipher/CipherTextDecoder.h"
#include "cipher/SubstitutionTables.h"
#include "text/Text.h"

// Cipher text made with the core's own kernel, for tests that need it as
// their input or their expectation.

namespace ciphora::testing {

// The key the tests encipher with (the bench's test key).
inline constexpr const char* kTestKey = "117032209004188";

// The key of a key text as the cipher reads it: blanks trimmed, five groups,
// 0 allowed. A key that the cipher refuses is a mistake in the test.
inline CipherKey TestCipherKey(std::string_view key) {
    const KeyCheck check = ParseKeyGroups(TrimBlanks(key));
    if (!check.key) throw std::invalid_argument("test key refused: " + check.refusal);
    return *check.key;
}

// The cipher text of `plain` under `key`: three digits a character, CR LF
// after every twentieth code and after the last one.
inline std::string Enciphered(std::string_view plain, std::string_view key = kTestKey) {
    const CipherKernel kernel(DefaultSubstitutionTables(), TestCipherKey(key));
    std::vector<Byte> text(LargestSpanCipherSize(plain.size()));
    const Byte* end = kernel.Encipher(reinterpret_cast<const Byte*>(plain.data()), plain.size(), 0, text.data());
    std::string cipher(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(end - text.data()));
    if (plain.size() % kCodesPerLine != 0) cipher += "\r\n";
    return cipher;
}

// `text` deciphered under `key` the lenient way; each code above 255 is
// reported to `onReduction` at each of its reductions.
inline std::string Deciphered(
    std::string_view text, std::string_view key = kTestKey,
    CipherTextDecoder::ReductionObserver onReduction = [](int, std::uint64_t) {}) {
    const CipherKernel kernel(DefaultSubstitutionTables(), TestCipherKey(key));
    CipherTextDecoder decoder(kernel, std::move(onReduction));
    std::string plain;
    decoder.Feed(reinterpret_cast<const Byte*>(text.data()), text.size(), plain);
    decoder.Finish(plain, text.size());
    return plain;
}

}  // namespace ciphora::testing
