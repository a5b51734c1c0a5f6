#include "PasswordHash.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <string>

#include "RuntimeError.h"

namespace ciphora {

Sha256Digest Pbkdf2HmacSha256(std::string_view password, std::span<const unsigned char> salt,
                              std::uint32_t iterations) {
    if (iterations == 0) throw RuntimeError(kInvalidProcedureCall, "PBKDF2 takes at least one iteration");
    if (password.size() > INT_MAX || salt.size() > INT_MAX || iterations > INT_MAX)
        throw RuntimeError(kInvalidProcedureCall, "PBKDF2 takes no password, salt or count this large");
    // An empty view may have no address, and libcrypto wants one.
    static const unsigned char kNothing = 0;
    const char* passwordBytes = password.empty() ? reinterpret_cast<const char*>(&kNothing) : password.data();
    const unsigned char* saltBytes = salt.empty() ? &kNothing : salt.data();
    Sha256Digest digest{};
    ERR_clear_error();
    if (PKCS5_PBKDF2_HMAC(passwordBytes, static_cast<int>(password.size()), saltBytes, static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha256(), static_cast<int>(digest.size()),
                          digest.data()) != 1) {
        char words[256] = "no reason given";
        if (const unsigned long error = ERR_get_error(); error != 0) ERR_error_string_n(error, words, sizeof words);
        ERR_clear_error();
        throw RuntimeError(kDeviceIoError, std::string("libcrypto's PBKDF2 failed: ") + words);
    }
    return digest;
}

}  // namespace ciphora
