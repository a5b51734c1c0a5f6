// The repository's key check (.ciphora): made, written, read back as people
// may leave it, and the key told right or wrong by it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cipher/CipherKey.h"
#include "options/git/KeyCheck.h"
#include "support/RuntimeError.h"

namespace ciphora {
namespace {

// Few iterations keep these quick; what is hashed and how does not change
// with their number.
constexpr std::uint32_t kFewIterations = 1000;

// Parses the digits with ParseNonZeroKeyGroups and throws invalid_argument when no key comes back.
// A mistyped constant below therefore fails its test with the digits named, instead of reaching a
// dereference of an empty optional.
CipherKey Key(std::string_view digits) {
    const std::optional<CipherKey> key = ParseNonZeroKeyGroups(digits);
    if (!key) throw std::invalid_argument("no key: " + std::string(digits));
    return *key;
}

// Every check in these tests is made from this key. kFixedCheck was hashed from these same digits,
// and each entry of kWrongKeys is measured against them.
const CipherKey kRightKey = Key("117032209004188");

// Each differs from the right key in one group (or its groups' order).
constexpr const char* kWrongKeys[] = {
    "118032209004188", "117033209004188", "117032210004188", "117032209005188",
    "117032209004187", "188004209032117", "001032209004188", "117032209004255",
};

// A check of the right key made apart from ciphora, salt 5c0f3a9e...56ef,
// 1000 iterations:
//   python3 -c "import hashlib; print(hashlib.pbkdf2_hmac('sha256', b'117032209004188',
//     bytes.fromhex('5c0f3a9e1d27b4806e9f12ab34cd56ef'), 1000).hex())"
constexpr std::string_view kFixedCheck =
    "# ciphora key check\n"
    "pbkdf2-sha256 1000 5c0f3a9e1d27b4806e9f12ab34cd56ef "
    "9cba1c210e5aa1e74914a3c3b136fce4b41c2cbec3b1b85d9fd98236d9b0813e\n";

// Unwraps a KeyCheckReading for tests that expect success. A refusal becomes a runtime_error
// carrying the reader's own reason, so a failing test shows why the text was refused.
RepositoryKeyCheck Read(std::string_view text) {
    const KeyCheckReading reading = ReadKeyCheck(text);
    if (!reading.check) throw std::runtime_error("refused: " + reading.refusal);
    return *reading.check;
}

// Round trip: the text that KeyCheckText writes must give back the same count, salt and hash
// through ReadKeyCheck. The check read back must accept only the right key.
TEST(KeyCheck, AMadeCheckReadsBackAndTellsItsKeyFromAnyOther) {
    const RepositoryKeyCheck made = MakeKeyCheck(kRightKey, kFewIterations);
    const RepositoryKeyCheck read = Read(KeyCheckText(made));
    EXPECT_EQ(read.iterations, kFewIterations);
    EXPECT_EQ(read.salt, made.salt);
    EXPECT_EQ(read.hash, made.hash);
    EXPECT_TRUE(KeyPassesCheck(kRightKey, read));
    // Each wrong key is streamed into the failure message, so a failing case names the digits that
    // wrongly passed.
    for (const char* wrong : kWrongKeys) EXPECT_FALSE(KeyPassesCheck(Key(wrong), read)) << wrong;
}

// The written form is one or more "# " explanation lines, then exactly one check line ending in
// '\n', with no CR anywhere.
TEST(KeyCheck, TheTextIsItsExplanationThenOneCheckLine) {
    const std::string text = KeyCheckText(MakeKeyCheck(kRightKey, kFewIterations));
    ASSERT_TRUE(text.ends_with('\n'));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // size() - 2 skips the final '\n', so rfind finds the break before the check line, and +1
    // steps past it. For "# a\nline\n" (size 9), rfind from 7 finds 3, so lastLine is 4. With no
    // earlier break, npos + 1 wraps to 0, which the next assertion catches.
    const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    ASSERT_GT(lastLine, 0u) << "no explanation before the check";
    // Each step jumps just past the next '\n', so `at` visits every line start before the check
    // line. The loop stops exactly at lastLine because lastLine is itself a line start.
    for (std::size_t at = 0; at < lastLine; at = text.find('\n', at) + 1) EXPECT_EQ(text.substr(at, 2), "# ") << text;
    // Written checks use lowercase hex only, single spaces, and the count without leading zeros:
    // exactly 32 salt digits and 64 hash digits.
    EXPECT_TRUE(std::regex_match(text.substr(lastLine), std::regex("pbkdf2-sha256 1000 [0-9a-f]{32} [0-9a-f]{64}\n")))
        << text;
}

// Each check draws a fresh salt, so the same key and count still give a different salt, hash and
// text. Both checks must still accept the key.
TEST(KeyCheck, TwoChecksOfOneKeyHaveTheirOwnSalts) {
    const RepositoryKeyCheck first = MakeKeyCheck(kRightKey, kFewIterations);
    const RepositoryKeyCheck second = MakeKeyCheck(kRightKey, kFewIterations);
    EXPECT_NE(first.salt, second.salt);
    EXPECT_NE(first.hash, second.hash);
    EXPECT_NE(KeyCheckText(first), KeyCheckText(second));
    EXPECT_TRUE(KeyPassesCheck(kRightKey, first));
    EXPECT_TRUE(KeyPassesCheck(kRightKey, second));
}

// With no count given, MakeKeyCheck uses 600000 iterations. Searching for "\npbkdf2-sha256 600000
// " also confirms that the check line follows an explanation line.
TEST(KeyCheck, ANewCheckIsSlowByDefault) {
    const RepositoryKeyCheck check = MakeKeyCheck(kRightKey);
    EXPECT_EQ(check.iterations, 600000u);
    EXPECT_NE(KeyCheckText(check).find("\npbkdf2-sha256 600000 "), std::string::npos);
    EXPECT_TRUE(KeyPassesCheck(kRightKey, Read(KeyCheckText(check))));
}

// 0 and one past kKeyCheckMostIterations lie just outside the range that ReadKeyCheck accepts.
// MakeKeyCheck throws RuntimeError rather than write a check that could never be read back.
TEST(KeyCheck, NoCheckIsMadeWithACountThatWouldBeRefused) {
    for (const std::uint32_t iterations : {0u, kKeyCheckMostIterations + 1}) {
        EXPECT_THROW(MakeKeyCheck(kRightKey, iterations), RuntimeError) << iterations;
    }
}

// One check, made elsewhere, in the forms editors and people leave it in.
TEST(KeyCheck, AFixedCheckTellsTheRightKeyInEveryFormItMayTake) {
    const std::string check =
        "pbkdf2-sha256 1000 5c0f3a9e1d27b4806e9f12ab34cd56ef "
        "9cba1c210e5aa1e74914a3c3b136fce4b41c2cbec3b1b85d9fd98236d9b0813e";
    const std::string upper =
        "pbkdf2-sha256 1000 5C0F3A9E1D27B4806E9F12AB34CD56EF "
        "9CBA1C210E5AA1E74914A3C3B136FCE4B41C2CBEC3B1B85D9FD98236D9B0813E";
    // Each variant wraps the same check: with or without a final break, with CR LF or lone CR,
    // behind a UTF-8 byte-order mark, among blank and indented comment lines (including ones after
    // it), padded with blanks, with tabs and space runs between fields, in upper-case hex, or with
    // a zero-padded count.
    const std::string texts[] = {
        std::string(kFixedCheck),
        check,
        check + "\n",
        "# ciphora key check\r\n" + check + "\r\n",
        "# ciphora key check\r" + check + "\r",
        "\xEF\xBB\xBF# ciphora key check\n" + check + "\n",
        "\n\n# one\n\n  # two, indented\n" + check + "\n\n# after\n",
        "\t " + check + " \t\n",
        std::string("pbkdf2-sha256\t1000   5c0f3a9e1d27b4806e9f12ab34cd56ef \t ") +
            "9cba1c210e5aa1e74914a3c3b136fce4b41c2cbec3b1b85d9fd98236d9b0813e\n",
        upper + "\n",
        // Leading zeros count nothing.
        std::string("pbkdf2-sha256 0001000 5c0f3a9e1d27b4806e9f12ab34cd56ef ") +
            "9cba1c210e5aa1e74914a3c3b136fce4b41c2cbec3b1b85d9fd98236d9b0813e\n",
    };
    // The ASSERT stops a refused text before reading.check is dereferenced. The wrong key differs
    // from the right one only in its last digit.
    for (const std::string& text : texts) {
        const KeyCheckReading reading = ReadKeyCheck(text);
        ASSERT_TRUE(reading.check) << text << "\n" << reading.refusal;
        EXPECT_EQ(reading.check->iterations, 1000u) << text;
        EXPECT_TRUE(KeyPassesCheck(kRightKey, *reading.check)) << text;
        EXPECT_FALSE(KeyPassesCheck(Key("117032209004189"), *reading.check)) << text;
    }
}

// 1 and 100000000 are the two ends of the range that the refusal messages below name.
TEST(KeyCheck, TheCountMayBeAnythingFromOneToTheMost) {
    const std::string rest =
        " 5c0f3a9e1d27b4806e9f12ab34cd56ef "
        "9cba1c210e5aa1e74914a3c3b136fce4b41c2cbec3b1b85d9fd98236d9b0813e\n";
    EXPECT_EQ(Read("pbkdf2-sha256 1" + rest).iterations, 1u);
    EXPECT_EQ(Read("pbkdf2-sha256 100000000" + rest).iterations, 100000000u);
}

TEST(KeyCheck, AnythingElseIsRefusedWithItsReason) {
    const std::string salt = "5c0f3a9e1d27b4806e9f12ab34cd56ef";
    const std::string hash = "9cba1c210e5aa1e74914a3c3b136fce4b41c2cbec3b1b85d9fd98236d9b0813e";
    const std::string good = "pbkdf2-sha256 1000 " + salt + " " + hash + "\n";
    struct Case {
        std::string text;
        const char* reason;
    };
    // Each case pairs a text with a fragment that the refusal must contain. Matching a substring
    // lets a case pin only what matters. A "#" after the hash is not a comment: it only starts one
    // at the beginning of a line, so there it counts as more fields. The method name is matched by
    // case, unlike hex digits. Hash and salt swapped put 64 digits in the salt field, so the salt
    // is what gets reported. Appending kLongestKeyCheck '#' bytes to a good check exceeds the size
    // limit even though the extra text would be a comment.
    const Case cases[] = {
        {"", "holds no check"},
        {"\n\r\n  \n", "holds no check"},
        {"# pbkdf2-sha256 1000 " + salt + " " + hash + "\n", "holds no check"},
        {"scrypt 1000 " + salt + " " + hash + "\n", "method \"scrypt\" is unknown"},
        {"pbkdf2-sha1 1000 " + salt + " " + hash + "\n", "method \"pbkdf2-sha1\" is unknown"},
        {"PBKDF2-SHA256 1000 " + salt + " " + hash + "\n", "is unknown; this ciphora knows pbkdf2-sha256"},
        {"117032209004188\n", "method \"117032209004188\" is unknown"},
        {"pbkdf2-sha256 1000 " + salt + "\n", "four fields (method, iterations, salt, hash), not 3"},
        {"pbkdf2-sha256\n", "four fields (method, iterations, salt, hash), not 1"},
        {"pbkdf2-sha256 1000 " + salt + " " + hash + " more\n", "four fields (method, iterations, salt, hash), not 5"},
        {"pbkdf2-sha256 1000 " + salt + " " + hash + " # note\n", "four fields"},
        {good + good, "more than one line that is not a comment"},
        {good + "x\n", "more than one line that is not a comment"},
        {"pbkdf2-sha256 0 " + salt + " " + hash, "iterations must be a number from 1 to 100000000, not \"0\""},
        {"pbkdf2-sha256 100000001 " + salt + " " + hash, "iterations must be a number from 1 to 100000000"},
        {"pbkdf2-sha256 99999999999999999999999 " + salt + " " + hash, "iterations must be a number"},
        {"pbkdf2-sha256 -1000 " + salt + " " + hash, "iterations must be a number"},
        {"pbkdf2-sha256 +1000 " + salt + " " + hash, "iterations must be a number"},
        {"pbkdf2-sha256 1e3 " + salt + " " + hash, "iterations must be a number"},
        {"pbkdf2-sha256 0x3e8 " + salt + " " + hash, "iterations must be a number"},
        {"pbkdf2-sha256 1000 " + salt.substr(1) + " " + hash, "salt must be 32 hexadecimal digits, not 31"},
        {"pbkdf2-sha256 1000 " + salt + "0 " + hash, "salt must be 32 hexadecimal digits, not 33"},
        {"pbkdf2-sha256 1000 " + salt + salt + " " + hash, "salt must be 32 hexadecimal digits, not 64"},
        {"pbkdf2-sha256 1000 g" + salt.substr(1) + " " + hash, "salt is not hexadecimal"},
        {"pbkdf2-sha256 1000 " + salt.substr(2) + "0x " + hash, "salt is not hexadecimal"},
        {"pbkdf2-sha256 1000 " + salt + " " + hash.substr(1), "hash must be 64 hexadecimal digits, not 63"},
        {"pbkdf2-sha256 1000 " + salt + " " + hash + "a", "hash must be 64 hexadecimal digits, not 65"},
        {"pbkdf2-sha256 1000 " + salt + " " + hash.substr(0, 63) + "z", "hash is not hexadecimal"},
        {"pbkdf2-sha256 1000 " + hash + " " + salt, "salt must be 32 hexadecimal digits, not 64"},
        {good + std::string(kLongestKeyCheck, '#'), "longer than any key check (4096 bytes)"},
        // A NUL is no blank: it stays inside its field.
        {"pbkdf2-sha256 1000" + std::string(1, '\0') + " " + salt + " " + hash, "iterations must be a number"},
    };
    // Every case must be refused, with no check returned, and the text and both messages are
    // printed when the reason does not match.
    for (const Case& c : cases) {
        const KeyCheckReading reading = ReadKeyCheck(c.text);
        EXPECT_FALSE(reading.check) << c.text;
        EXPECT_NE(reading.refusal.find(c.reason), std::string::npos)
            << c.text << "\nrefused with: " << reading.refusal << "\nexpected: " << c.reason;
    }
}

}  // namespace
}  // namespace ciphora
