#include <gtest/gtest.h>

#include <string>

#include "cipher/CipherKernel.h"
#include "cipher/CipherText.h"
#include "cipher/CipherTextDecoder.h"

namespace ciphora {
namespace {

// Where a count of 32 bits wraps: a file's characters pass it at 4 GiB, and
// on a 32-bit system a size_t cannot hold it.
constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// A line whose characters have the 0-based indexes 2^32 + 4 to 2^32 + 23,
// under the key 117032209004188, as the step-by-step model of the cipher
// (tests/common/ReferenceCipher.h) enciphers it with its odometer stepped
// there one character at a time. The character at 2^32 + 7 is the 't' of
// "past", code 016. Fixed here, as reaching that index by steps takes the
// model minutes under an emulator.
constexpr std::uint64_t kLineFirst = kFourGiB + 4;
const std::string kPlainLine = "past four gibibytes!";
const std::string kCipherLine = "009198025016154215025207120171023011097013009195068013137106\r\n";
const CipherKey kKey{{117, 32, 209, 4, 188}};

const Byte* Bytes(const std::string& text) { return reinterpret_cast<const Byte*>(text.data()); }
Byte* Bytes(std::string& text) { return reinterpret_cast<Byte*>(text.data()); }

class PastFourGiB : public ::testing::TestWithParam<KernelPath> {
protected:
    void SetUp() override {
        if (!IsAvailable(GetParam())) GTEST_SKIP() << "this processor has no " << KernelPathName(GetParam());
    }
    CipherKernel Kernel() const { return {DefaultSubstitutionTables(), kKey, GetParam()}; }
};

INSTANTIATE_TEST_SUITE_P(EveryPath, PastFourGiB,
                         ::testing::Values(KernelPath::Scalar, KernelPath::Avx2, KernelPath::Avx512, KernelPath::Neon),
                         [](const auto& info) { return std::string(KernelPathName(info.param)); });

TEST_P(PastFourGiB, TheCharacterAtFourGiBPlusSevenEnciphersAsTheModelDoes) {
    const CipherKernel kernel = Kernel();
    std::string cipher(SpanCipherSize(kLineFirst, kPlainLine.size()), '\0');
    kernel.Encipher(Bytes(kPlainLine), kPlainLine.size(), kLineFirst, Bytes(cipher));
    EXPECT_EQ(cipher, kCipherLine);
    EXPECT_EQ(cipher.substr(3 * (kFourGiB + 7 - kLineFirst), 3), "016");
}

// A span across 2^32 that starts inside a line, as a piece of a stream does,
// holds the same line; deciphered back by either reader, from the line or
// from its codes, it is the plain text again.
TEST_P(PastFourGiB, ASpanAcrossFourGiBEnciphersAndDeciphersBack) {
    const CipherKernel kernel = Kernel();
    constexpr std::uint64_t kFirst = kFourGiB - 57;
    std::string plain(110, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 37 + 11);
    plain.replace(kLineFirst - kFirst, kPlainLine.size(), kPlainLine);

    std::string cipher(SpanCipherSize(kFirst, plain.size()), '\0');
    kernel.Encipher(Bytes(plain), plain.size(), kFirst, Bytes(cipher));
    const std::size_t lineAt = SpanCipherSize(kFirst, kLineFirst - kFirst);
    EXPECT_EQ(cipher.substr(lineAt, kLineLength), kCipherLine);

    // The whole lines from the first line start on.
    const std::uint64_t lineStart = kFirst + kCodesPerLine - kFirst % kCodesPerLine;
    const std::size_t textAt = SpanCipherSize(kFirst, lineStart - kFirst);
    const std::size_t lines = (plain.size() - (lineStart - kFirst)) / kCodesPerLine;
    std::string back(lines * kCodesPerLine, '\0');
    EXPECT_EQ(kernel.DecipherCanonicalLines(Bytes(cipher) + textAt, cipher.size() - textAt, lineStart, back.size(),
                                            Bytes(back)),
              back.size());
    EXPECT_EQ(back, plain.substr(lineStart - kFirst, back.size()));

    std::string codes;
    for (std::size_t at = 0; at < cipher.size(); at += 3) {
        if (cipher[at] == '\r') at += 2;
        codes += static_cast<char>(std::stoi(cipher.substr(at, 3)));
    }
    std::string backFromCodes(plain.size(), '\0');
    kernel.Decipher(Bytes(codes), codes.size(), kFirst, Bytes(backFromCodes));
    EXPECT_EQ(backFromCodes, plain);
}

// The lenient reader started there: a line break inside a code, and a last
// code of two digits that counts only when the whole text has room for it
// (3 x (codes read + 1) <= its length), a length past 12 GiB.
TEST_P(PastFourGiB, TheLenientReaderCountsCodesPastFourGiB) {
    const CipherKernel kernel = Kernel();
    const std::string text = kCipherLine.substr(0, 31) + "\n" + kCipherLine.substr(31) + "10";
    const std::uint64_t lastIndex = kLineFirst + kCodesPerLine;
    const Byte lastCode = 10;
    std::string last(1, '\0');
    kernel.Decipher(&lastCode, 1, lastIndex, Bytes(last));
    struct Case {
        std::uint64_t totalLength;
        std::string plain;
    };
    for (const Case& c : {Case{kDigitsPerCode * (lastIndex + 1), kPlainLine + last},
                          Case{kDigitsPerCode * (lastIndex + 1) - 1, kPlainLine}}) {
        CipherTextDecoder decoder(kernel, kLineFirst, [](int, std::uint64_t) {});
        std::string plain;
        decoder.Feed(Bytes(text), text.size(), plain);
        decoder.Finish(plain, c.totalLength);
        EXPECT_EQ(plain, c.plain) << "a text of " << c.totalLength << " bytes";
        EXPECT_EQ(decoder.UnfinishedDigits(), 2);
    }
}

}  // namespace
}  // namespace ciphora
