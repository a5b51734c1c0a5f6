/*
 * Checks the cipher kernel against a per-code description: each plain byte passes through five
 * table stages, each shifted by the schedule offset of its position, and is written as three
 * decimal digits with "\r\n" after every kCodesPerLine codes. Spans start near counter carries,
 * and the results are checked both digit by digit and against the reference cipher for a whole
 * text. It also checks that each path reads the tables it is given, and the sizes that
 * CipherTextSize and SpanCipherSize report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cipher/CipherKernel.h"
#include "cipher/CipherText.h"
#include "common/ReferenceCipher.h"
#include "common/TestFiles.h"

namespace ciphora {
namespace {

using testing::RandomBytes;

const CipherKey kKeys[] = {
    {{0, 0, 0, 0, 0}},
    {{255, 255, 255, 255, 255}},
    {{117, 32, 209, 4, 188}},
    {{1, 254, 0, 255, 7}},
};

// One code by the description: five stages at the offsets of its position.
Byte EncipherOne(const SubstitutionTables& tables, const CipherKey& key, Byte a, std::uint64_t index) {
    // Schedule positions count from 1 while code indexes count from 0, hence index + 1.
    const StageOffsets offsets = KeySchedule(key).At(index + 1);
    int v = a;
    // Each stage adds its offset modulo 256 before the lookup. With v = 10 and an offset of 250,
    // for example, entry 4 is read.
    for (int stage = 0; stage < kStages; ++stage) v = tables.forward[stage][(v + offsets.values[stage]) % 256];
    return static_cast<Byte>(v);
}

std::string Encipher(const CipherKernel& kernel, const std::string& plain, std::uint64_t first) {
    // The string is sized exactly, and the check below requires the kernel to end right at its
    // last byte.
    std::string out(SpanCipherSize(first, plain.size()), '\0');
    Byte* end = kernel.Encipher(reinterpret_cast<const Byte*>(plain.data()), plain.size(), first,
                                reinterpret_cast<Byte*>(out.data()));
    EXPECT_EQ(end, reinterpret_cast<Byte*>(out.data()) + out.size());
    return out;
}

TEST(CipherKernel, SpansAtAnyPositionMatchThePerCodeDescription) {
    const SubstitutionTables& tables = DefaultSubstitutionTables();
    std::mt19937_64 random(7);
    for (const CipherKey& key : kKeys) {
        const CipherKernel kernel(tables, key);
        for (int trial = 0; trial < 40; ++trial) {
            // Starts near the carries of every counter, and anywhere.
            const std::uint64_t bases[] = {0, 253, 65278, (1ull << 24) - 300, (1ull << 32) - 500, random() >> 20};
            // Starting at 253 + random % 600, for example, a span crosses the carry near 255 and
            // several line breaks.
            const std::uint64_t first = bases[trial % 6] + random() % 600;
            const std::string plain = RandomBytes(1 + random() % 700, static_cast<unsigned>(trial));
            const std::string cipher = Encipher(kernel, plain, first);

            std::size_t at = 0;
            for (std::size_t i = 0; i < plain.size(); ++i) {
                const int code = EncipherOne(tables, key, static_cast<Byte>(plain[i]), first + i);
                ASSERT_EQ(std::stoi(cipher.substr(at, 3)), code) << "index " << first + i;
                ASSERT_EQ(cipher.substr(at, 3).find_first_not_of("0123456789"), std::string::npos);
                at += 3;
                // A break follows the code whose position + 1 is a multiple of kCodesPerLine. From
                // first = 253, the break comes after index 259, because 260 % 20 == 0.
                if ((first + i + 1) % kCodesPerLine == 0) {
                    ASSERT_EQ(cipher.substr(at, 2), "\r\n");
                    at += 2;
                }
            }

            // Decipher takes raw code bytes, one per code, not digit text. Those bytes are built
            // here from the description alone.
            std::string codes(plain.size(), '\0');
            for (std::size_t i = 0; i < plain.size(); ++i)
                codes[i] = static_cast<char>(EncipherOne(tables, key, static_cast<Byte>(plain[i]), first + i));
            std::string back(plain.size(), '\0');
            kernel.Decipher(reinterpret_cast<const Byte*>(codes.data()), codes.size(), first,
                            reinterpret_cast<Byte*>(back.data()));
            ASSERT_EQ(back, plain) << "first " << first;
        }
    }
}

TEST(CipherKernel, WholeTextAgreesWithTheStepByStepModelAcrossCarries) {
    const SubstitutionTables& tables = DefaultSubstitutionTables();
    const std::string plain = RandomBytes(140000, 3);
    for (const CipherKey& key : kKeys) {
        const CipherKernel kernel(tables, key);
        std::string cipher = Encipher(kernel, plain, 0);
        // Encipher writes a break only after a full line, while the reference text always ends
        // with one. 140000 codes are whole lines, so nothing is added here.
        if (plain.size() % kCodesPerLine != 0) cipher += "\r\n";
        EXPECT_EQ(cipher, testing::ReferenceCipher(tables, key).Encrypt(plain));
    }
}

// Tables other than the built-in ones, such as the bench's generator makes:
// every path must read the tables it is given.
TEST(CipherKernel, EveryPathUsesTheTablesItIsGiven) {
    StageTables forward = DefaultSubstitutionTables().forward;
    std::mt19937 random(11);
    // Seed 11 makes the shuffle repeat. Each stage stays a permutation, so WithInverse can derive
    // its inverse.
    for (StageTable& stage : forward) std::shuffle(stage.begin(), stage.end(), random);
    const SubstitutionTables tables = WithInverse(forward);
    const CipherKey& key = kKeys[2];
    const std::string plain = RandomBytes(70000, 9);
    const std::string expected = testing::ReferenceCipher(tables, key).Encrypt(plain);
    // Makes sure the shuffled tables really change the cipher, so a path that ignored them would
    // fail.
    ASSERT_NE(expected, testing::ReferenceCipher(DefaultSubstitutionTables(), key).Encrypt(plain));
    for (const KernelPath path : AvailableKernelPaths()) {
        const CipherKernel kernel(tables, key, path);
        std::string cipher = Encipher(kernel, plain, 0);
        if (plain.size() % kCodesPerLine != 0) cipher += "\r\n";
        EXPECT_EQ(cipher, expected) << KernelPathName(path);
        std::string back(plain.size(), '\0');
        // DecipherCanonicalLines reads whole lines only. 70000 codes are 3500 lines, so every code
        // is read back.
        const std::size_t codes =
            kernel.DecipherCanonicalLines(reinterpret_cast<const Byte*>(cipher.data()), cipher.size(), 0, plain.size(),
                                          reinterpret_cast<Byte*>(back.data()));
        EXPECT_EQ(codes, plain.size() / kCodesPerLine * kCodesPerLine) << KernelPathName(path);
        EXPECT_EQ(back.substr(0, codes), plain.substr(0, codes)) << KernelPathName(path);
    }
}

TEST(CipherText, SizesCountDigitsAndLineBreaks) {
    EXPECT_EQ(CipherTextSize(0), 0u);
    // One code is 3 digits plus the break that ends the text. 21 codes are 62 + 5 = 67 bytes.
    EXPECT_EQ(CipherTextSize(1), 5u);
    EXPECT_EQ(CipherTextSize(20), 62u);
    EXPECT_EQ(CipherTextSize(21), 67u);
    // Position 19 ends a line, so its single code carries a break. Position 18 does not. Positions
    // 5 to 44 cross breaks after 19 and 39: 40 * 3 + 2 * 2 = 124.
    EXPECT_EQ(SpanCipherSize(19, 1), 5u);
    EXPECT_EQ(SpanCipherSize(18, 1), 3u);
    EXPECT_EQ(SpanCipherSize(5, 40), 124u);
}

}  // namespace
}  // namespace ciphora
