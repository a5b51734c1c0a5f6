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
// library's (libcrypto; on Windows, CNG computes all of it), so that every
// build agrees. Raises RuntimeError when `iterations` is 0, when the
// password or the salt is too long for the library, or when it fails.
Sha256Digest Pbkdf2HmacSha256(std::string_view password, std::span<const unsigned char> salt, std::uint32_t iterations);

inline Sha256Digest Pbkdf2HmacSha256(std::string_view password, std::string_view salt, std::uint32_t iterations) {
    return Pbkdf2HmacSha256(password, std::span(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()),
                            iterations);
}

}  // namespace ciphora
