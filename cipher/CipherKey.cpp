/*
 * Turns key texts into CipherKey values, creates random keys and writes a key back as digits.
 * Parsing is layered: ParsePaddedKeyText drops the byte-order mark and the surrounding padding,
 * and ParseBlankTrimmedKey trims, uppercases and demands exactly fifteen characters.
 * ParseNonZeroKeyGroups then refuses zeros, while ParseKeyGroups reads each three-character group
 * through ReadKeyGroup's lenient number rules and checks it is in 0..255.
 */
#include "CipherKey.h"

#include <algorithm>
#include <cctype>

#include "LenientNumber.h"
#include "text/Text.h"

namespace ciphora {

KeyCheck ParseKeyGroups(std::string_view trimmedKey) {
    // Any text shorter than fifteen characters counts as no key, even a partial one.
    if (trimmedKey.size() < kKeyLength) return {std::nullopt, "No Key Provided!"};
    CipherKey key;
    for (std::size_t group = 0; group < kKeyGroups; ++group) {
        // Group g covers characters 3g to 3g + 2. Because reading is lenient, " 12" gives 12,
        // "&HF" gives 15 and "-01" gives -1, which is refused.
        const auto value = ReadKeyGroup(trimmedKey.substr(group * kKeyGroupWidth, kKeyGroupWidth));
        if (!value || *value < 0 || *value > 255)
            return {std::nullopt, "Key " + std::to_string(group + 1) + " outside Range!"};
        key.values[group] = static_cast<Byte>(*value);
    }
    return {key, {}};
}

bool HasNoZeroValue(const CipherKey& key) {
    return std::none_of(key.values.begin(), key.values.end(), [](Byte value) { return value == 0; });
}

std::optional<CipherKey> ParseNonZeroKeyGroups(std::string_view keyDigits) {
    const KeyCheck check = ParseKeyGroups(keyDigits);
    // The range refusal message is dropped here, and only the key or nothing is returned.
    if (!check.key || !HasNoZeroValue(*check.key)) return std::nullopt;
    return check.key;
}

std::optional<CipherKey> ParseBlankTrimmedKey(std::string_view keyText) {
    std::string key(TrimBlanks(keyText));
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (key.size() != kKeyLength) return std::nullopt;
    return ParseNonZeroKeyGroups(key);
}

std::optional<CipherKey> ParsePaddedKeyText(std::string_view keyText) {
    // These are the three bytes of the UTF-8 byte-order mark.
    if (keyText.starts_with("\xEF\xBB\xBF")) keyText.remove_prefix(3);
    const std::string_view::size_type last = keyText.find_last_not_of(" \t\r\n");
    if (last == std::string_view::npos) return std::nullopt;
    keyText = keyText.substr(0, last + 1);
    // This never finds npos, because the character at `last` is not a blank or a tab.
    keyText.remove_prefix(keyText.find_first_not_of(" \t"));
    return ParseBlankTrimmedKey(keyText);
}

CipherKey NewKey(const std::function<void(void*, std::size_t)>& fillRandom) {
    CipherKey key;
    for (Byte& value : key.values) {
        // Zero bytes are drawn again, so each value is uniform in 1..255 whenever fillRandom gives
        // uniform bytes.
        do {
            fillRandom(&value, 1);
        } while (value == 0);
    }
    return key;
}

std::string KeyDigits(const CipherKey& key) {
    std::string digits;
    for (const Byte value : key.values) {
        // This always writes three digits, e.g. 4 gives "004", so the result is always fifteen
        // characters.
        digits += static_cast<char>('0' + value / 100);
        digits += static_cast<char>('0' + value / 10 % 10);
        digits += static_cast<char>('0' + value % 10);
    }
    return digits;
}

}  // namespace ciphora
