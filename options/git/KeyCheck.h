#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/CipherKey.h"
#include "support/PasswordHash.h"

namespace ciphora {

// A repository's key check: a file committed at the top of the work tree
// that holds a salted, slow hash of the key its files are enciphered with,
// so that the filter refuses a wrong key before it enciphers anything with
// it, and knows the right one without judging what it deciphers to. One
// text file, LF line ends, readable by a person:
//
//   # (a few lines saying what the file is)
//   pbkdf2-sha256 <iterations> <salt: 32 hex digits> <hash: 64 hex digits>
//
// The hash is PBKDF2-HMAC-SHA256 of the key's fifteen digits.

inline constexpr std::string_view kKeyCheckFileName = ".ciphora";
inline constexpr std::string_view kKeyCheckMethod = "pbkdf2-sha256";
// A new check's count: what PBKDF2-HMAC-SHA256 is advised to take today,
// about a quarter of a second of one core, once for each git command.
inline constexpr std::uint32_t kKeyCheckIterations = 600000;
// A check read may ask for fewer, but no more than this (some minutes):
// a committed file must not hold up every git command for hours.
inline constexpr std::uint32_t kKeyCheckMostIterations = 100000000;
inline constexpr std::size_t kKeyCheckSaltLength = 16;
// A check is a few lines; a file much longer is not one.
inline constexpr std::size_t kLongestKeyCheck = 4096;

struct RepositoryKeyCheck {
    std::uint32_t iterations = kKeyCheckIterations;
    std::array<unsigned char, kKeyCheckSaltLength> salt{};
    Sha256Digest hash{};
};

// What a key check's text held, or why it is none.
struct KeyCheckReading {
    std::optional<RepositoryKeyCheck> check;
    std::string refusal;
};

// A check of `key` with a new salt from the system's random source.
// Raises RuntimeError when `iterations` is out of 1..kKeyCheckMostIterations
// or the system fails.
RepositoryKeyCheck MakeKeyCheck(const CipherKey& key, std::uint32_t iterations = kKeyCheckIterations);

// The file's text: the lines that say what it is, then the check, each
// ended by LF.
std::string KeyCheckText(const RepositoryKeyCheck& check);

// Reads a key check's text as people and their editors may leave it: a
// UTF-8 byte-order mark, CR LF or CR line ends, blank lines, comment lines
// (starting with '#'), blanks around and between the fields, hex digits in
// either case. Exactly one check line, and no more than kLongestKeyCheck
// bytes in all; the refusal says what is wrong with anything else.
KeyCheckReading ReadKeyCheck(std::string_view text);

// Whether `key` is the key that `check` was made of. Takes the check's
// iterations of PBKDF2, and as long whatever the key.
bool KeyPassesCheck(const CipherKey& key, const RepositoryKeyCheck& check);

}  // namespace ciphora
