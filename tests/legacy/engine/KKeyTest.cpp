/*
 * Tests how both string operations treat the stored key. Spaces around it are trimmed and the
 * trimmed value is written back. A key of fewer than fifteen digits, or one with a group above
 * 255, is refused with an empty result and one log line. A leading tab is kept, yet that key is
 * still accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/common/TestPlatform.h"
#include "legacy/engine/clsEncrypt.h"

namespace ciphora {
namespace {

using testing::TestPlatform;

TEST(KeyCheck, StringOperationsTrimKKeyAndLogTheRefusal) {
    struct Case {
        const char* key;
        const char* storedAfter;
        const char* logged;  // empty when accepted
    };
    // The out-of-range group is the second one, 256, so the message names group 2.
    const Case cases[] = {
        {"  117032209004188  ", "117032209004188", ""},
        {"               ", "", "No Key Provided!"},
        {" 11703220900418 ", "11703220900418", "No Key Provided!"},
        {"\t 7032209004188 ", "\t 7032209004188", ""},
        {"117256209256188", "117256209256188", "Key 2 outside Range!"},
    };
    for (const Case& c : cases) {
        for (bool encipher : {true, false}) {
            TestPlatform platform;
            clsEncrypt cipher;
            cipher.KKey(c.key);
            const std::string result = encipher ? cipher.EncryptString("abc") : cipher.DeEncryptString("123045067");
            EXPECT_EQ(cipher.KKey(), c.storedAfter);
            // For an accepted key, a result is produced and the log stays empty. For a refused
            // key, the result is empty and exactly that one message is logged.
            if (*c.logged == '\0') {
                EXPECT_FALSE(result.empty()) << c.key;
                EXPECT_EQ(platform.Log(), "");
            } else {
                EXPECT_EQ(result, "");
                EXPECT_EQ(platform.LogMessages(), (std::vector<std::string>{c.logged}));
            }
        }
    }
}

}  // namespace
}  // namespace ciphora
