/*
 * Tests CipherTextCheck by feeding text in pieces of several sizes. Real cipher output must be
 * sound, with one code counted per plain byte. Damaged text must be reported at its first
 * deviation, with the same line, column and reason whatever the piece size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cipher/CipherTextCheck.h"
#include "common/KeyedCipher.h"
#include "common/TestFiles.h"

namespace ciphora {
namespace {

// Feeds consecutive pieces of pieceSize bytes, the last one possibly shorter, then calls Finish;
// empty text is fed nothing.
CipherTextCheck Checked(const std::string& text, std::size_t pieceSize) {
    CipherTextCheck check;
    for (std::size_t at = 0; at < text.size(); at += pieceSize)
        check.Feed(text.data() + at, std::min(pieceSize, text.size() - at));
    check.Finish();
    return check;
}

// One full line: twenty three-digit codes, 100 to 119, then CR LF, 62 bytes in all.
const std::string kLine = "100101102103104105106107108109110111112113114115116117118119\r\n";

TEST(CipherTextCheck, WhatTheCipherWritesIsSoundInPiecesOfAnySize) {
    for (const std::string& plain :
         {std::string(), std::string("x"), std::string(20, 'a'), std::string(41, 'b'), testing::RandomBytes(5000, 3)}) {
        const std::string cipher = testing::Enciphered(plain);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            const CipherTextCheck check = Checked(cipher, piece);
            EXPECT_TRUE(check.Sound()) << plain.size() << " bytes in pieces of " << piece;
            // The streamed message is evaluated only when the expectation fails, that is, only
            // when a deviation exists.
            EXPECT_FALSE(check.FirstDeviation()) << check.FirstDeviation()->what;
            // One code per plain byte, so the empty text gives 0 codes.
            EXPECT_EQ(check.Codes(), plain.size());
        }
    }
}

TEST(CipherTextCheck, NamesTheFirstDeviationByLineAndColumn) {
    struct Case {
        std::string text;
        std::uint64_t line;
        std::uint64_t column;
        std::string what;
        std::uint64_t above255;
    };
    // Columns count from 1 within the line: in "10\r\n" the CR at column 3 ends a code of only two
    // digits. above255 counts codes over 255 even after the first deviation, so 999 and 300 make
    // 2.
    const Case cases[] = {
        {kLine + "10x\r\n", 2, 3, "a digit or CR LF expected", 0},
        {kLine + "100\n", 2, 4, "a line feed without a carriage return before it", 0},
        {"100\rx", 1, 5, "a line feed expected after the carriage return", 0},
        {"100\r", 1, 5, "a line feed expected after the carriage return", 0},
        {"10\r\n", 1, 3, "the code has 2 digit(s), not 3", 0},
        {"\r\n", 1, 1, "an empty line", 0},
        {"100101", 1, 7, "the last line is not ended by CR LF", 0},
        {"1001", 1, 5, "the text ends inside a code, after 1 digit(s)", 0},
        {kLine.substr(0, 60) + "1\r\n", 1, 61, "the line holds more than twenty codes", 0},
        {"100\r\n" + kLine, 1, 4, "a line before the last holds fewer than twenty codes", 0},
        {kLine + "100999\r\n300\r\n", 2, 4, "code 999 is above 255", 2},
        // Whole lines are taken at once: the line numbers still count them.
        {kLine + kLine + kLine + "10x\r\n", 4, 3, "a digit or CR LF expected", 0},
        {kLine + "100\r\n" + kLine + kLine, 2, 4, "a line before the last holds fewer than twenty codes", 0},
    };
    for (const Case& damaged : cases) {
        // Pieces of 1 and 1000 bytes split the same text differently, yet the report must match.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}}) {
            const CipherTextCheck check = Checked(damaged.text, piece);
            ASSERT_TRUE(check.FirstDeviation()) << damaged.what;
            EXPECT_FALSE(check.Sound()) << damaged.what;
            EXPECT_EQ(check.FirstDeviation()->what, damaged.what);
            EXPECT_EQ(check.FirstDeviation()->line, damaged.line) << damaged.what;
            EXPECT_EQ(check.FirstDeviation()->column, damaged.column) << damaged.what;
            EXPECT_EQ(check.CodesAbove255(), damaged.above255) << damaged.what;
        }
    }
}

}  // namespace
}  // namespace ciphora
