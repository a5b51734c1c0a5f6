#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>

#include "cipher/CipherKey.h"
#include "cipher/CipherText.h"

namespace ciphora {
namespace {

TEST(KeyCheck, ReadsGroupsLenientlyAndRefusesInOrder) {
    struct Case {
        const char* key;
        const char* refusal;  // empty when accepted
        std::array<int, 5> values;
    };
    const Case cases[] = {
        {"007032209004188", "", {7, 32, 209, 4, 188}},
        {" 12032209004188", "", {12, 32, 209, 4, 188}},
        {"&HF032209004188", "", {15, 32, 209, 4, 188}},
        {"1E2032209004188", "", {100, 32, 209, 4, 188}},
        {"ABC032209004188", "", {0, 32, 209, 4, 188}},
        {"1 2032209004188", "", {12, 32, 209, 4, 188}},
        {"2.5032209004188", "", {2, 32, 209, 4, 188}},
        {"3.5032209004188", "", {4, 32, 209, 4, 188}},
        {"000000000000000", "", {0, 0, 0, 0, 0}},
        {"255255255255255", "", {255, 255, 255, 255, 255}},
        {"1170322090041889", "", {117, 32, 209, 4, 188}},
        {"-01032209004188", "Key 1 outside Range!", {}},
        {"9E9032209004188", "Key 1 outside Range!", {}},
        {"117256209256188", "Key 2 outside Range!", {}},
        {"117032209004256", "Key 5 outside Range!", {}},
        {"11703220900418", "No Key Provided!", {}},
        {"", "No Key Provided!", {}},
    };
    for (const Case& c : cases) {
        const KeyCheck check = ParseKeyGroups(c.key);
        EXPECT_EQ(check.refusal, c.refusal) << c.key;
        if (*c.refusal == '\0') {
            ASSERT_TRUE(check.key) << c.key;
            for (int i = 0; i < 5; ++i) EXPECT_EQ(check.key->values[i], c.values[i]) << c.key << " group " << i;
        } else {
            EXPECT_FALSE(check.key) << c.key;
        }
    }
}

// One rule for keys kept by the command line, key files and the library:
// five groups that each read 1 to 255. The described command line reads its
// fifteen characters as they stand; a key given apart from it is trimmed
// first, and a key file may carry what editors add.
TEST(KeyCheck, EveryKeyApartFromTheCipherTakesOneToTwoFiftyFive) {
    struct Case {
        const char* text;
        bool asCommandLineDigits;
        bool asKeyText;
        bool asKeyFile;
    };
    const Case cases[] = {
        {"117032209004188", true, true, true},
        {"255001255001255", true, true, true},
        {" 17032209004188", true, false, false},  // fourteen characters once trimmed
        {"&h1032209004188", true, true, true},
        {"000032209004188", false, false, false},
        {"117032209004000", false, false, false},
        {"117032209004256", false, false, false},
        {" 117032209004188\t", false, false, true},  // a tab is what editors leave
        {"\xEF\xBB\xBF"
         "117032209004188\r\n\r\n",
         false, false, true},
        {"117032209004188\n117032209004188", true, false, false},  // fifteen characters read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNonZeroKeyGroups(c.text).has_value(), c.asCommandLineDigits) << c.text;
        EXPECT_EQ(ParseBlankTrimmedKey(c.text).has_value(), c.asKeyText) << c.text;
        EXPECT_EQ(ParsePaddedKeyText(c.text).has_value(), c.asKeyFile) << c.text;
    }
    EXPECT_FALSE(HasNoZeroValue(CipherKey{{117, 32, 0, 4, 188}}));
    EXPECT_TRUE(HasNoZeroValue(CipherKey{{1, 255, 1, 255, 1}}));
}

TEST(ZeroPad3, PadsToThreeCharactersOrGivesNothing) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "000"}, {7, "007"},  {42, "042"},  {255, "255"}, {999, "999"},
        {1000, ""}, {-5, "0-5"}, {-42, "-42"}, {-100, ""},
    };
    for (auto [n, text] : cases) EXPECT_EQ(ZeroPad3(n), text) << n;
}

// The schedule exactly as the odometer turns, one character at a time.
class Odometer {
public:
    explicit Odometer(const CipherKey& key) : key_(key) {
        for (int i = 0; i < 5; ++i) counters_[i] = static_cast<Byte>(key.values[i] + 1);
    }
    StageOffsets Advance() {
        for (int i = 0; i < 5; ++i) {
            counters_[i] = static_cast<Byte>(counters_[i] + 1);
            if (counters_[i] != key_.values[i]) break;
        }
        StageOffsets offsets;
        offsets.values = counters_;
        return offsets;
    }

private:
    CipherKey key_;
    std::array<Byte, 5> counters_{};
};

TEST(KeySchedule, DirectPositionsAgreeWithTheTurningOdometer) {
    const CipherKey keys[] = {
        {{0, 0, 0, 0, 0}}, {{255, 255, 255, 255, 255}}, {{117, 32, 209, 4, 188}}, {{1, 254, 0, 255, 7}}};
    for (const CipherKey& key : keys) {
        Odometer odometer(key);
        const KeySchedule schedule(key);
        // Far enough for C4 to turn once.
        for (std::uint64_t position = 1; position <= (1u << 24) + 300; ++position) {
            const StageOffsets expected = odometer.Advance();
            const StageOffsets actual = schedule.At(position);
            if (expected.values != actual.values) {
                FAIL() << "position " << position << " key " << int(key.values[0]);
            }
        }
    }
}

TEST(KeySchedule, FirstCharacterAndTheFirstCarry) {
    const CipherKey key{{117, 32, 209, 4, 188}};
    const KeySchedule schedule(key);
    EXPECT_EQ(schedule.At(1).values, (std::array<Byte, 5>{119, 33, 210, 5, 189}));
    EXPECT_EQ(schedule.At(254).values[1], 33);
    EXPECT_EQ(schedule.At(255).values, (std::array<Byte, 5>{117, 34, 210, 5, 189}));
    EXPECT_EQ(schedule.At(511).values[1], 35);
}

// A new key takes the random bytes in order, drawing a 0 again, so that
// every value is uniform in 1 to 255; its digits read back as the key.
TEST(NewKey, DrawsAZeroAgainAndReadsBackFromItsDigits) {
    const std::array<Byte, 8> random{0, 117, 32, 0, 0, 209, 4, 188};
    std::size_t taken = 0;
    const CipherKey key = NewKey([&](void* buffer, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) static_cast<Byte*>(buffer)[i] = random.at(taken++);
    });
    EXPECT_EQ(taken, random.size());
    EXPECT_EQ(key.values, (std::array<Byte, 5>{117, 32, 209, 4, 188}));
    EXPECT_EQ(KeyDigits(key), "117032209004188");
    EXPECT_EQ(KeyDigits(CipherKey{{1, 10, 100, 255, 7}}), "001010100255007");
    const std::optional<CipherKey> read = ParsePaddedKeyText(KeyDigits(key) + "\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->values, key.values);
}

}  // namespace
}  // namespace ciphora
