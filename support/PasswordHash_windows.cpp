/*
 * Derives PBKDF2-HMAC-SHA-256 through CNG: an HMAC SHA-256 provider is opened per call and held by
 * a small owner that closes it, and BCryptDeriveKeyPBKDF2 writes the 32-byte result; any CNG
 * failure becomes a RuntimeError naming the call and its NTSTATUS.
 */
#include "PasswordHash.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <limits>
#include <string>

#include "RuntimeError.h"

namespace ciphora {

namespace {

[[noreturn]] void Fail(const char* call, NTSTATUS status) {
    char number[16];
    // Formatted as 0x and eight hex digits, 11 bytes with the terminator, within 16.
    static_cast<void>(std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status)));
    throw RuntimeError(kDeviceIoError, std::string("CNG's PBKDF2 failed: ") + call + " gave " + number);
}

class HmacSha256Provider {
public:
    HmacSha256Provider() {
        // The HMAC flag makes the handle usable for keyed hashing, which BCryptDeriveKeyPBKDF2
        // needs.
        const NTSTATUS status =
            ::BCryptOpenAlgorithmProvider(&handle_, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
        if (!BCRYPT_SUCCESS(status)) Fail("BCryptOpenAlgorithmProvider", status);
    }
    // Runs only when the constructor finished, so a failed open, which throws, closes nothing.
    ~HmacSha256Provider() { ::BCryptCloseAlgorithmProvider(handle_, 0); }
    HmacSha256Provider(const HmacSha256Provider&) = delete;
    HmacSha256Provider& operator=(const HmacSha256Provider&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

}  // namespace

Sha256Digest Pbkdf2HmacSha256(std::string_view password, std::span<const unsigned char> salt,
                              std::uint32_t iterations) {
    if (iterations == 0) throw RuntimeError(kInvalidProcedureCall, "PBKDF2 takes at least one iteration");
    // The lengths are passed as ULONG, 32 bits on Windows, so longer inputs are refused instead of
    // truncated.
    if (password.size() > std::numeric_limits<ULONG>::max() || salt.size() > std::numeric_limits<ULONG>::max())
        throw RuntimeError(kInvalidProcedureCall, "PBKDF2 takes no password or salt this large");
    // CNG refuses a missing buffer even of no bytes; an empty view may have
    // no address.
    static unsigned char nothing = 0;
    auto* passwordBytes = password.empty() ? &nothing : reinterpret_cast<PUCHAR>(const_cast<char*>(password.data()));
    auto* saltBytes = salt.empty() ? &nothing : const_cast<PUCHAR>(salt.data());
    // Opened for each hash: next to the iterations it costs nothing.
    const HmacSha256Provider provider;
    // Its size, 32, is the length asked of CNG, so the key is exactly one SHA-256 output.
    Sha256Digest digest{};
    const NTSTATUS status = ::BCryptDeriveKeyPBKDF2(provider.Get(), passwordBytes, static_cast<ULONG>(password.size()),
                                                    saltBytes, static_cast<ULONG>(salt.size()), iterations,
                                                    digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) Fail("BCryptDeriveKeyPBKDF2", status);
    return digest;
}

}  // namespace ciphora
