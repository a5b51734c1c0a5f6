#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ciphora {

using Byte = std::uint8_t;

inline constexpr std::size_t kKeyLength = 15;
inline constexpr std::size_t kKeyGroups = 5;
inline constexpr std::size_t kKeyGroupWidth = 3;

// The five key values K1..K5.
struct CipherKey {
    std::array<Byte, kKeyGroups> values{};
};

// The verdict on a key text: the key, or the message that refuses it.
struct KeyCheck {
    std::optional<CipherKey> key;
    std::string refusal;
};

// Reads the five key groups of a key text that has already been trimmed of
// blanks: at least fifteen characters, five groups of three, each reading
// 0..255; the refusal names the first fault. Characters after the fifteenth
// are ignored.
KeyCheck ParseKeyGroups(std::string_view trimmedKey);

// Whether every key value is 1 to 255: the command line, key files and the
// library take no 0, although the cipher itself (clsEncrypt) takes it.
bool HasNoZeroValue(const CipherKey& key);

// The five key groups of the first fifteen characters, as they stand, when
// each reads 1 to 255 (ParseKeyGroups, then HasNoZeroValue): the rule of the
// described command line. Nothing otherwise.
std::optional<CipherKey> ParseNonZeroKeyGroups(std::string_view keyDigits);

// A key text trimmed of blanks and put in upper case, then read as the
// command line reads it: exactly fifteen characters in five groups that each
// read 1 to 255. Nothing for any other text.
std::optional<CipherKey> ParseBlankTrimmedKey(std::string_view keyText);

// A key kept apart from the command line (a key file, a variable, what was
// typed at a prompt), padded with what editors put around it: a UTF-8
// byte-order mark (Notepad), blanks and tabs, CR, LF or CR LF line ends,
// empty lines below it. The padding is dropped, then the text is read as
// ParseBlankTrimmedKey reads it.
std::optional<CipherKey> ParsePaddedKeyText(std::string_view keyText);

// A new key: five values, each uniform in 1 to 255, from the random bytes
// that `fillRandom` gives (a byte of 0 is drawn again).
CipherKey NewKey(const std::function<void(void*, std::size_t)>& fillRandom);

// The fifteen digits of a key, three a group, as key files hold them
// ("117032209004188").
std::string KeyDigits(const CipherKey& key);

// The five offsets (the counters C1..C5 after their advance) for one
// character or code.
struct StageOffsets {
    std::array<Byte, kKeyGroups> values{};
};

// The odometer of the key schedule, addressed directly by position: the
// counters start one above the key values; C1 advances for every character,
// and each further counter advances when an advance of the one before lands
// on that counter's key value. As every counter turns over after 256
// advances, counter i+1 has advanced floor((advances of counter i + 1) / 256)
// times, whatever the key values are.
class KeySchedule {
public:
    explicit KeySchedule(const CipherKey& key) : key_(key) {}

    // The offsets for the character at the 1-based position `position`.
    StageOffsets At(std::uint64_t position) const {
        StageOffsets offsets;
        std::uint64_t advances = position;
        for (std::size_t i = 0; i < kKeyGroups; ++i) {
            offsets.values[i] = static_cast<Byte>(key_.values[i] + 1 + advances);
            advances = (advances + 1) >> 8;
        }
        return offsets;
    }

private:
    CipherKey key_;
};

}  // namespace ciphora
