#pragma once

// How the atomic file writer names its temporary files: ".<target name>.ciphora-<12 random hex digits and
// 4 check digits>", beside the target. The target's name is cut short where the whole would pass the 255-byte limit of
// a name, and the random part keeps names of concurrent writers, and of leftovers, from colliding.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "PathParts.h"

namespace ciphora {

inline constexpr std::size_t kLongestName = 255;
inline constexpr std::string_view kTemporaryMark = ".ciphora-";
inline constexpr std::size_t kRandomDigits = 16;

// Hidden where names starting with a dot are, and tied to its target.
inline std::string TemporaryPrefix(std::string_view targetName) {
    const std::size_t room = kLongestName - 1 - kTemporaryMark.size() - kRandomDigits;
    if (targetName.size() > room) {
        targetName = targetName.substr(0, room);
        // Whole UTF-8 characters only.
        while (!targetName.empty() && (static_cast<unsigned char>(targetName.back()) & 0xC0) == 0x80)
            targetName.remove_suffix(1);
        if (!targetName.empty() && static_cast<unsigned char>(targetName.back()) >= 0xC0) targetName.remove_suffix(1);
    }
    return "." + std::string(targetName) + std::string(kTemporaryMark);
}

// The last digits of a temporary name tell it from a name that merely has
// its form: a check of the rest, so that a file of someone else's is never
// taken for a leftover and removed.
inline constexpr std::size_t kCheckDigits = 4;

inline std::string CheckDigitsOf(std::string_view nameBeforeThem) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : nameBeforeThem) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    hash ^= hash >> 16;
    std::string digits(kCheckDigits, '0');
    for (char& digit : digits) {
        digit = kHex[hash & 15];
        hash >>= 4;
    }
    return digits;
}

inline std::string NewTemporaryName(std::string_view targetName) {
    static thread_local std::mt19937_64 random{(std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = TemporaryPrefix(targetName);
    std::uint64_t bits = random();
    for (std::size_t i = 0; i < kRandomDigits - kCheckDigits; ++i, bits >>= 4) name += kHex[bits & 15];
    return name + CheckDigitsOf(name);
}

inline std::string NewTemporaryPath(const PathParts& target) {
    return target.directory + kPathSeparator + NewTemporaryName(target.name);
}

// Whether `fileName` is `prefix` and hex digits as many as a temporary
// name has, whatever they are.
inline bool HasTemporaryForm(std::string_view fileName, std::string_view prefix) {
    return fileName.starts_with(prefix) && fileName.size() == prefix.size() + kRandomDigits &&
           fileName.find_first_not_of("0123456789abcdef", prefix.size()) == std::string_view::npos;
}

// Whether the last digits of a name of that form check the rest.
inline bool HasCheckDigits(std::string_view fileName) {
    const std::size_t checked = fileName.size() - kCheckDigits;
    return fileName.substr(checked) == CheckDigitsOf(fileName.substr(0, checked));
}

// Whether `fileName` is a temporary file of the target whose prefix is given.
inline bool IsTemporaryOf(std::string_view fileName, std::string_view prefix) {
    return HasTemporaryForm(fileName, prefix) && HasCheckDigits(fileName);
}

// Whether `fileName` has the form of a temporary name of any target.
inline bool HasAnyTemporaryForm(std::string_view fileName) {
    if (!fileName.starts_with('.') || fileName.size() < 1 + kTemporaryMark.size() + kRandomDigits) return false;
    const std::string_view prefix = fileName.substr(0, fileName.size() - kRandomDigits);
    return prefix.ends_with(kTemporaryMark) && HasTemporaryForm(fileName, prefix);
}

// Whether `fileName` is a temporary file of any target: one being written,
// or left by a run that was killed.
inline bool IsTemporaryName(std::string_view fileName) {
    return HasAnyTemporaryForm(fileName) && HasCheckDigits(fileName);
}

// Whether `fileName` has the form of a temporary file's name without being
// one: a name of someone else's, which is left as it stands.
inline bool LooksTemporaryOnly(std::string_view fileName) {
    return HasAnyTemporaryForm(fileName) && !HasCheckDigits(fileName);
}

}  // namespace ciphora
