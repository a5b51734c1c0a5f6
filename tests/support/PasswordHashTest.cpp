#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/PasswordHash.h"
#include "support/RuntimeError.h"

namespace ciphora {
namespace {

std::string Hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

// The published PBKDF2-HMAC-SHA256 vectors, 32 bytes of each (those
// published longer begin with these), and edges the published ones leave
// out; every one agrees with
//   python3 -c "import hashlib; print(hashlib.pbkdf2_hmac('sha256', PASSWORD, SALT, COUNT).hex())"
TEST(PasswordHash, GivesThePublishedPbkdf2HmacSha256) {
    using namespace std::string_view_literals;
    static constexpr char kBlockPassword[] =
        "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp";  // 65 bytes
    struct Case {
        std::string_view password;
        std::string_view salt;
        std::uint32_t iterations;
        const char* digest;
    };
    const Case cases[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
        // NUL bytes are bytes like any other, in the password and in the salt.
        {"pass\0word"sv, "sa\0lt"sv, 4096, "89b69d0516f829893c696226650a86878c029ac13ee276509d5ae58b6466a724"},
        {"", "salt", 1, "f135c27993baf98773c5cdb40a5706ce6a345cde61b000a67858650cd6a324d7"},
        {"password", "", 1, "c1232f10f62715fda06ae7c0a2037ca19b33cf103b727ba56d870c11f290a2ab"},
        // A password of a whole SHA-256 block is the HMAC key as it is; a
        // longer one is hashed first.
        {std::string_view(kBlockPassword, 64), "salt", 3,
         "a7eb20b4477a4cc9647a8343af3aa4465322d894a481e92a16da5e0ae37ad3d3"},
        {kBlockPassword, "salt", 3, "9f1b4cba4b646ed9a5d20a3cfa7ef757b162f7073a4578d7e93864f7d91e146f"},
        // A repository's key check: a key's fifteen digits, 600,000 rounds.
        {"117032209004188", "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"sv, 600000,
         "f5ac59b53ee11a6d53c0e25d3167b9489097feae1e671aca9909590c7e544efc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Pbkdf2HmacSha256(c.password, c.salt, c.iterations)), c.digest)
            << '"' << c.password << "\", \"" << c.salt << "\", " << c.iterations;
}

TEST(PasswordHash, TakesTheSaltAsBytes) {
    const unsigned char salt[] = {'s', 'a', 0, 'l', 't'};
    EXPECT_EQ(Hex(Pbkdf2HmacSha256(std::string_view("pass\0word", 9), std::span(salt), 4096)),
              "89b69d0516f829893c696226650a86878c029ac13ee276509d5ae58b6466a724");
}

TEST(PasswordHash, RefusesNoIterations) {
    try {
        Pbkdf2HmacSha256("password", "salt", 0);
        FAIL() << "no iterations were taken";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), kInvalidProcedureCall);
    }
}

}  // namespace
}  // namespace ciphora
