#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ciphora {

inline constexpr std::size_t kSha256Length = 32;
using Sha256Digest = std::array<unsigned char, kSha256Length>;

// PBKDF2 with HMAC-SHA-256, 32 bytes of it: a slow, salted hash that keeps
// a secret checkable without keeping it. Its SHA-256 is the system's own
// library's: libcrypto's, under HMAC and PBKDF2 of our own (libcrypto's
// PBKDF2 takes twice as long); on Windows CNG computes all of it. The
// published vectors hold every build to the same result. Raises
// RuntimeError when `iterations` is 0, and on Windows when the password or
// the salt is too long for CNG or CNG fails.
Sha256Digest Pbkdf2HmacSha256(std::string_view password, std::span<const unsigned char> salt, std::uint32_t iterations);

inline Sha256Digest Pbkdf2HmacSha256(std::string_view password, std::string_view salt, std::uint32_t iterations) {
    return Pbkdf2HmacSha256(password, std::span(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()),
                            iterations);
}

}  // namespace ciphora
