// What deciphering gave, judged: text, bytes that are no text, or text with
// every byte shifted by the same amount, which is what a wrong first key
// group gives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cipher/TextLikeness.h"
#include "common/KeyedCipher.h"
#include "common/SampleTexts.h"
#include "common/TestFiles.h"

namespace ciphora {
namespace {

TextVerdict Judged(const std::string& plain) {
    TextLikeness likeness;
    likeness.See(0, plain.data(), plain.size());
    return likeness.Verdict();
}

// The test key with its first group set to `group`.
std::string WithFirstGroup(int group) {
    const std::string digits = std::to_string(group);
    return std::string(3 - digits.size(), '0') + digits + std::string(testing::kTestKey).substr(3);
}

TEST(TextLikeness, EveryWrongFirstGroupIsCaughtAndHowFarItIsOffIsRight) {
    const int right = std::atoi(std::string(testing::kTestKey).substr(0, 3).c_str());
    for (const testing::SampleText& sample : testing::TextsPeopleWrite()) {
        const std::string cipher = testing::Enciphered(sample.text);
        for (int group = 1; group <= 255; ++group) {
            if (group == right) continue;
            const std::string key = WithFirstGroup(group);
            const TextVerdict verdict = Judged(testing::Deciphered(cipher, key));
            EXPECT_FALSE(verdict.looksLikeText) << sample.name << ", first group " << group;
            if (verdict.shift) {
                EXPECT_EQ(FirstGroupOffBy(static_cast<Byte>(group), *verdict.shift), std::abs(group - right))
                    << sample.name << ", first group " << group;
            }
        }
    }
}

bool HasFewControls(const std::string& text) {
    std::size_t controls = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        controls += byte <= 8 || (byte >= 14 && byte <= 31) || byte == 127 ? 1 : 0;
    }
    return controls * 100 <= text.size();
}

// A shift that leaves next to no control characters (the bytes moved by
// 128, say, or line ends turned into blanks) is told, and named, by the
// text it would give back.
TEST(TextLikeness, AShiftThatLeavesNoControlsIsNamed) {
    for (int shift = 1; shift < 256; ++shift) {
        for (const testing::SampleText& sample : testing::TextsPeopleWrite()) {
            std::string shifted = sample.text;
            for (char& c : shifted) c = static_cast<char>(static_cast<unsigned char>(c) - shift);
            if (!HasFewControls(shifted)) continue;
            const TextVerdict verdict = Judged(shifted);
            EXPECT_FALSE(verdict.looksLikeText) << sample.name << ", shift " << shift;
            EXPECT_EQ(verdict.shift, std::optional<int>(shift)) << sample.name;
        }
    }
}

TEST(TextLikeness, TextWithItsRightKeyIsText) {
    for (const auto& samples : {testing::TextsPeopleWrite(), testing::OtherTexts()})
        for (const testing::SampleText& sample : samples) {
            const TextVerdict verdict = Judged(sample.text);
            EXPECT_TRUE(verdict.looksLikeText) << sample.name;
            EXPECT_FALSE(verdict.shift) << sample.name << " shifted by " << *verdict.shift;
        }
}

TEST(TextLikeness, BinaryBytesAreNoTextAndOnlyTheFirst64KiBCount) {
    std::string bytes(4096, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
    EXPECT_FALSE(Judged(bytes).looksLikeText);

    // Seen in pieces from several writers, past its first 64 KiB nothing counts.
    TextLikeness likeness;
    const std::string text = testing::LfOnly(testing::kEnglishLetter);
    for (std::uint64_t offset = 0; offset < TextLikeness::kLooked; offset += text.size())
        likeness.See(offset, text.data(), text.size());
    likeness.See(TextLikeness::kLooked, bytes.data(), bytes.size());
    EXPECT_TRUE(likeness.Verdict().looksLikeText);
}

// What a wrong key gives spreads over every byte value; binary data that the
// right key gives back (zeros, a table of small numbers) does not, and is
// not blamed on the key.
TEST(TextLikeness, WhatAWrongKeyGivesIsToldFromBinaryData) {
    std::string table(4096, '\0');
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i % 16);
    const std::string text = testing::LfOnly(testing::kEnglishLetter);
    const std::string enciphered = testing::Enciphered(text);
    struct Case {
        const char* name;
        std::string bytes;
        bool noise;
    };
    const Case cases[] = {
        {"zeros", std::string(4096, '\0'), false},
        {"a table of small numbers", table, false},
        {"random bytes", testing::RandomBytes(4096, 7), true},
        {"64 random bytes", testing::RandomBytes(64, 8), true},
        {"text, a wrong key", testing::Deciphered(enciphered, "001002003004005"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(Judged(c.bytes).looksLikeNoise, c.noise) << c.name;
}

// Below a length, what a wrong key gives passes for text by chance too often
// for the verdict to be sure; nothing at all is what any key gives.
TEST(TextLikeness, AVerdictIsSureFromItsLengthOn) {
    const std::string text = testing::LfOnly(testing::kEnglishLetter);
    ASSERT_GT(text.size(), TextLikeness::kSurelyJudged);
    EXPECT_TRUE(Judged("").sure);
    EXPECT_FALSE(Judged("ok\n").sure);
    EXPECT_FALSE(Judged(text.substr(0, TextLikeness::kSurelyJudged - 1)).sure);
    EXPECT_TRUE(Judged(text.substr(0, TextLikeness::kSurelyJudged)).sure);
}

TEST(TextLikeness, HowFarAGroupIsOffCountsAsPeopleTypeIt) {
    EXPECT_EQ(FirstGroupOffBy(252, 255), 1);  // 252 typed for 253
    EXPECT_EQ(FirstGroupOffBy(253, 1), 1);    // 253 typed for 252
    EXPECT_EQ(FirstGroupOffBy(10, 16), 240);  // 10 typed for 250
    EXPECT_EQ(FirstGroupOffBy(200, 100), 100);
}

}  // namespace
}  // namespace ciphora
