/*
 * Tests that enciphering writes each byte as a three-digit code of at most 255, twenty codes to a
 * CRLF-ended line. They also check that the output matches the reference model and repeats
 * exactly, that the default substitution tables are exposed through lngKE and lngKD, and that the
 * event pump runs only past the staging block. Further cases cover how elapsed time becomes
 * Sseconds and SecsPerMeg, what an empty text or a refused key leaves behind, and that plain
 * stored properties keep what is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "cipher/CipherText.h"
#include "common/ReferenceCipher.h"
#include "legacy/common/LegacyCipher.h"
#include "legacy/common/TestPlatform.h"
#include "legacy/engine/clsEncrypt.h"

namespace ciphora {
namespace {

using namespace std::string_literals;
using testing::RandomBytes;
using testing::TestPlatform;

using testing::KeyedCipher;
using testing::kTestKey;

TEST(EncryptString, LayoutIsThreeDigitsPerCharacterTwentyToALine) {
    for (std::size_t n : {0u, 1u, 19u, 20u, 21u, 40u, 20000u, 20001u}) {
        TestPlatform platform;
        clsEncrypt cipher = KeyedCipher();
        const std::string text = cipher.EncryptString(RandomBytes(n, static_cast<unsigned>(n)));
        // The expected length is three digits per byte plus two for each line of up to 20 codes.
        // For n = 21 that is 63 + 2 × 2 = 67, and for n = 0 it is empty.
        ASSERT_EQ(text.size(), 3 * n + 2 * ((n + 19) / 20)) << n;
        std::size_t codes = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t lineEnd = text.find("\r\n", at);
            ASSERT_NE(lineEnd, std::string::npos);
            const std::string line = text.substr(at, lineEnd - at);
            const std::size_t lineCodes = line.size() / 3;
            EXPECT_EQ(line.size() % 3, 0u);
            // Only the final line may hold fewer than twenty codes.
            EXPECT_TRUE(lineCodes == 20 || lineEnd + 2 == text.size()) << "short line inside, n = " << n;
            for (std::size_t i = 0; i < line.size(); i += 3) {
                ASSERT_TRUE(std::all_of(line.begin() + i, line.begin() + i + 3, ::isdigit));
                EXPECT_LE(std::stoi(line.substr(i, 3)), 255);
            }
            codes += lineCodes;
            at = lineEnd + 2;
        }
        EXPECT_EQ(codes, n);
    }
}

TEST(EncryptString, AgreesWithTheStepByStepModelAndIsRepeatable) {
    TestPlatform platform;
    const std::string plain = "  The quick brown fox\r\njumps\0over the lazy dog  "s + RandomBytes(300, 1);
    clsEncrypt cipher = KeyedCipher();
    const std::string once = cipher.EncryptString(plain);
    EXPECT_EQ(once, testing::ReferenceCipher(cipher.Tables(), *ParseKeyGroups(kTestKey).key).Encrypt(plain));
    // A second call on the same object gives the same text, so enciphering carries no state from
    // one call to the next.
    EXPECT_EQ(cipher.EncryptString(plain), once);
}

// The described 257 x 6 tables are the core's stages, their unused cells 0.
TEST(EncryptString, DescribedTablesAreTheStagesAndUnusedCellsStayZero) {
    // A default-constructed cipher with no key is enough, because the tables do not depend on the
    // key.
    const clsEncrypt cipher;
    const SubstitutionTables& tables = DefaultSubstitutionTables();
    for (int stage = 0; stage < kStages; ++stage)
        for (int v = 0; v < 256; ++v) {
            EXPECT_EQ(cipher.lngKE(v, stage), tables.forward[stage][v]) << v << "," << stage;
            EXPECT_EQ(cipher.lngKD(v, stage), tables.inverse[stage][v]) << v << "," << stage;
            // For every stage, lngKD undoes lngKE.
            EXPECT_EQ(cipher.lngKD(cipher.lngKE(v, stage), stage), v) << v << "," << stage;
        }
    // Row 256 and column 5 are filled with zeros.
    for (int stage = 0; stage <= 5; ++stage) {
        EXPECT_EQ(cipher.lngKE(256, stage), 0);
        EXPECT_EQ(cipher.lngKD(256, stage), 0);
    }
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(cipher.lngKE(v, 5), 0);
        EXPECT_EQ(cipher.lngKD(v, 5), 0);
    }
    // Indices outside 0 to 256 and 0 to 5 throw std::out_of_range.
    EXPECT_THROW(static_cast<void>(cipher.lngKE(257, 0)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(cipher.lngKD(0, 6)), std::out_of_range);
    EXPECT_THROW(static_cast<void>(cipher.lngKE(-1, 0)), std::out_of_range);
}

TEST(EncryptString, YieldsOnlyWhenTheStagingBlockOverflows) {
    // These follow the same rule as deciphering. Below 20020 there is no yield, and 20020, 40020
    // and 62001 give one, two and three.
    const std::pair<std::size_t, int> cases[] = {{20000, 0}, {20019, 0}, {20020, 1},
                                                 {40019, 1}, {40020, 2}, {62001, 3}};
    for (auto [n, yields] : cases) {
        TestPlatform platform;
        clsEncrypt cipher = KeyedCipher();
        cipher.EncryptString(std::string(n, 'x'));
        EXPECT_EQ(platform.eventPasses, yields) << n;
    }
}

TEST(EncryptString, FiguresFromTheElapsedTime) {
    TestPlatform platform;
    // 2.75 s over 1000 characters gives Sseconds 2 (truncated) and SecsPerMeg 2.75 × 1,000,000 /
    // 1000 = 2750.
    platform.monotonicReadings = {100.0, 102.75};
    clsEncrypt cipher = KeyedCipher();
    cipher.EncryptString(std::string(1000, 'a'));
    EXPECT_EQ(cipher.StringLen(), 1000);
    EXPECT_EQ(cipher.Sseconds(), 2);
    EXPECT_EQ(cipher.SecsPerMeg(), 2750);
}

TEST(EncryptString, UnderASecondKeepsSsecondsAtZeroButStillGivesARate) {
    TestPlatform platform;
    platform.monotonicReadings = {5.0, 5.5};
    clsEncrypt cipher = KeyedCipher();
    cipher.EncryptString(std::string(4, 'a'));
    EXPECT_EQ(cipher.Sseconds(), 0);
    // 0.5 s × 1,000,000 / 4 = 125000, while Sseconds truncates 0.5 to 0.
    EXPECT_EQ(cipher.SecsPerMeg(), 125000);
}

TEST(EncryptString, FiguresThatDoNotFitALongAreHeldAtItsLimit) {
    TestPlatform platform;
    platform.monotonicReadings = {0.0, 5000.0};
    clsEncrypt cipher = KeyedCipher();
    cipher.EncryptString("a");
    EXPECT_EQ(cipher.Sseconds(), 5000);
    // 5000 s × 1,000,000 / 1 would be 5 × 10^9, which does not fit an int, so the rate is held at
    // INT_MAX.
    EXPECT_EQ(cipher.SecsPerMeg(), INT_MAX);
}

TEST(EncryptString, EmptyTextSetsLengthAndSecondsButKeepsTheRate) {
    TestPlatform platform;
    // 2.5 s truncates to Sseconds 2. StringLen drops from 9 to 0, and the rate keeps its earlier
    // 77.
    platform.monotonicReadings = {1.0, 3.5};
    clsEncrypt cipher = KeyedCipher();
    cipher.SecsPerMeg(77);
    cipher.StringLen(9);
    EXPECT_EQ(cipher.EncryptString(""), "");
    EXPECT_EQ(cipher.StringLen(), 0);
    EXPECT_EQ(cipher.Sseconds(), 2);
    EXPECT_EQ(cipher.SecsPerMeg(), 77);
}

TEST(EncryptString, RefusedKeyLeavesEveryFigureAlone) {
    TestPlatform platform;
    // A three-digit key is refused before anything is timed or counted.
    clsEncrypt cipher = KeyedCipher("117");
    cipher.Sseconds(1);
    cipher.StringLen(2);
    cipher.SecsPerMeg(3);
    EXPECT_EQ(cipher.EncryptString("text"), "");
    EXPECT_EQ(cipher.Sseconds(), 1);
    EXPECT_EQ(cipher.StringLen(), 2);
    EXPECT_EQ(cipher.SecsPerMeg(), 3);
    EXPECT_EQ(platform.LogMessages(), (std::vector<std::string>{"No Key Provided!"}));
}

// None of these setters trims or validates. Even a negative byte count and a key padded with
// blanks are read back unchanged.
TEST(clsEncrypt, StoredPropertiesKeepWhatIsWritten) {
    clsEncrypt cipher;
    EXPECT_EQ(cipher.Bbytes(), 0);
    EXPECT_EQ(cipher.KKey(), "");
    cipher.Bbytes(-5);
    cipher.StringIn(" in ");
    cipher.StringOut("out\r\n");
    cipher.FileNameIn("a");
    cipher.FileNameOut("b");
    cipher.KKey(" any text ");
    EXPECT_EQ(cipher.Bbytes(), -5);
    EXPECT_EQ(cipher.StringIn(), " in ");
    EXPECT_EQ(cipher.StringOut(), "out\r\n");
    EXPECT_EQ(cipher.FileNameIn(), "a");
    EXPECT_EQ(cipher.FileNameOut(), "b");
    EXPECT_EQ(cipher.KKey(), " any text ");
}

}  // namespace
}  // namespace ciphora
