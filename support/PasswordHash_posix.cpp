#include "PasswordHash.h"

// SHA-256's own context, copied by value: libcrypto's PBKDF2 copies its HMAC
// contexts through EVP for every one of the hundreds of thousands of
// rounds, which takes as long as the hashing itself, once for each git
// command. Its low-level SHA-256 is deprecated in favour of EVP, not gone.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>

#include "RuntimeError.h"

namespace ciphora {

namespace {

constexpr std::size_t kSha256BlockLength = 64;

// HMAC-SHA-256 with one key: SHA-256's state after the inner and after the
// outer padded key, taken once, so that each HMAC after is two runs of
// SHA-256 over the message and the inner digest alone.
class HmacSha256 {
public:
    explicit HmacSha256(std::string_view key) {
        std::array<unsigned char, kSha256BlockLength> block{};
        if (key.size() > block.size()) {
            // Hashed with the calls that cannot fail (SHA256() may, and
            // would leave the key empty).
            SHA256_CTX context;
            SHA256_Init(&context);
            SHA256_Update(&context, key.data(), key.size());
            SHA256_Final(block.data(), &context);
            OPENSSL_cleanse(&context, sizeof context);
        } else {
            std::copy(key.begin(), key.end(), block.begin());
        }
        Keyed(inner_, block, 0x36);
        Keyed(outer_, block, 0x5c);
        OPENSSL_cleanse(block.data(), block.size());
    }
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;
    ~HmacSha256() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }

    // The HMAC of `first` followed by `second`, into `mac`, which may be
    // where either of them is: both are read before it is written.
    void Of(std::span<const unsigned char> first, std::span<const unsigned char> second, Sha256Digest& mac) const {
        SHA256_CTX context = inner_;
        SHA256_Update(&context, first.data(), first.size());
        SHA256_Update(&context, second.data(), second.size());
        SHA256_Final(mac.data(), &context);
        context = outer_;
        SHA256_Update(&context, mac.data(), mac.size());
        SHA256_Final(mac.data(), &context);
        OPENSSL_cleanse(&context, sizeof context);
    }

private:
    static void Keyed(SHA256_CTX& context, const std::array<unsigned char, kSha256BlockLength>& key,
                      unsigned char pad) {
        std::array<unsigned char, kSha256BlockLength> padded;
        std::transform(key.begin(), key.end(), padded.begin(), [pad](unsigned char byte) { return byte ^ pad; });
        SHA256_Init(&context);
        SHA256_Update(&context, padded.data(), padded.size());
        OPENSSL_cleanse(padded.data(), padded.size());
    }

    SHA256_CTX inner_;
    SHA256_CTX outer_;
};

}  // namespace

// PBKDF2's first block, which is all 32 bytes of it: U1 = HMAC(salt ||
// 00000001), Un = HMAC(Un-1), the result their exclusive or.
Sha256Digest Pbkdf2HmacSha256(std::string_view password, std::span<const unsigned char> salt,
                              std::uint32_t iterations) {
    if (iterations == 0) throw RuntimeError(kInvalidProcedureCall, "PBKDF2 takes at least one iteration");
    const HmacSha256 hmac(password);
    static constexpr unsigned char kFirstBlock[] = {0, 0, 0, 1};
    Sha256Digest round;
    hmac.Of(salt, kFirstBlock, round);
    Sha256Digest digest = round;
    for (std::uint32_t i = 1; i < iterations; ++i) {
        hmac.Of(round, {}, round);
        for (std::size_t b = 0; b < digest.size(); ++b) digest[b] ^= round[b];
    }
    OPENSSL_cleanse(round.data(), round.size());
    return digest;
}

}  // namespace ciphora
