/*
 * Checks that each vector kernel path enciphers, reads canonical cipher lines and parses single
 * lines byte for byte as the scalar path does, and that the streaming CipherTextDecoder matches
 * the reference model on every available path. The parameterized suites skip in SetUp when the
 * processor lacks a path, so each machine checks only what it can run. Random inputs come from
 * fixed seeds, so a failure repeats with the same data. Starting positions sit near the carries of
 * the key schedule counters, where the offsets change. Decoders get their text in pieces, so the
 * state kept between Feed calls is exercised too.
 */
#include <gtest/gtest.h>

#include <random>

#include "cipher/CipherKernel.h"
#include "cipher/CipherText.h"
#include "cipher/CipherTextDecoder.h"
#include "common/ReferenceCipher.h"
#include "common/TestFiles.h"

#if CIPHORA_X86_KERNELS
#include "cipher/kernels/Avx2Kernel.h"
#endif
#if CIPHORA_NEON_KERNEL
#include "cipher/kernels/NeonKernel.h"
#endif

namespace ciphora {
namespace {

using testing::RandomBytes;

// Each comparison below is repeated under every one of these four keys, building a scalar and a
// vector kernel for each.
const CipherKey kKeys[] = {
    {{0, 0, 0, 0, 0}},
    {{255, 255, 255, 255, 255}},
    {{117, 32, 209, 4, 188}},
    {{1, 254, 0, 255, 7}},
};

// Every vector path against the scalar one.
class KernelPathsTest : public ::testing::TestWithParam<KernelPath> {
protected:
    void SetUp() override {
        // A skip rather than a failure, so a machine without AVX-512 or NEON still passes the
        // suite for the paths it has.
        if (!IsAvailable(GetParam())) GTEST_SKIP() << "this processor has no " << KernelPathName(GetParam());
    }
};

// One instance per vector path, named by KernelPathName, so a failure names the path that caused
// it.
INSTANTIATE_TEST_SUITE_P(Vector, KernelPathsTest,
                         ::testing::Values(KernelPath::Avx2, KernelPath::Avx512, KernelPath::Neon),
                         [](const auto& info) { return std::string(KernelPathName(info.param)); });

// Enciphers into a buffer 64 bytes longer than needed and filled with 0xEE. The returned end must
// land exactly at SpanCipherSize, and the byte right after it must still be 0xEE. The guard bytes
// are returned with the output, so a comparison against the scalar result also catches a stray
// write further into the 64 spare bytes.
std::vector<Byte> Encipher(const CipherKernel& kernel, const std::string& plain, std::uint64_t first) {
    std::vector<Byte> out(SpanCipherSize(first, plain.size()) + 64, 0xEE);
    Byte* end = kernel.Encipher(reinterpret_cast<const Byte*>(plain.data()), plain.size(), first, out.data());
    EXPECT_EQ(static_cast<std::size_t>(end - out.data()), SpanCipherSize(first, plain.size()));
    EXPECT_EQ(out[SpanCipherSize(first, plain.size())], 0xEE) << "wrote past the end";
    return out;
}

TEST_P(KernelPathsTest, EncipheringIsTheSameOnEveryPath) {
    // Seed 11 is fixed, so the bases, starts and sizes are the same on every run and path.
    std::mt19937_64 random(11);
    for (const CipherKey& key : kKeys) {
        const CipherKernel scalar(DefaultSubstitutionTables(), key, KernelPath::Scalar);
        const CipherKernel vector(DefaultSubstitutionTables(), key, GetParam());
        for (int trial = 0; trial < 60; ++trial) {
            // Near every counter's carry, across the end of a run of C3..C5, and anywhere.
            const std::uint64_t bases[] = {0, 200, 65280 - 300, 16711680 - 500, (1ull << 32) - 700, random() >> 24};
            // For trial 3, for example, first falls between 16711180 and 16711579. A span of up to
            // 1499 codes can then run past 16711680.
            const std::uint64_t first = bases[trial % 6] + random() % 400;
            // Trials 0, 10, 20 and so on encipher 200000 bytes, which is long enough for the
            // vector loops to run many full blocks. The other trials use short spans below 1500,
            // where the ragged head and tail dominate.
            const std::size_t size = trial % 10 == 0 ? 200000 : random() % 1500;
            const std::string plain = RandomBytes(size, static_cast<unsigned>(trial));
            // Compares whole buffers, guard bytes included.
            ASSERT_EQ(Encipher(vector, plain, first), Encipher(scalar, plain, first))
                << "first " << first << " size " << size;
        }
    }
}

// Cipher text in the canonical layout with a few lines spoiled in the given
// way, at a digit or at the line break.
std::string Spoiled(const std::string& canonical, const std::string& spoil, std::mt19937& random) {
    // The spoil replaces as many bytes as it has, so the text keeps its size. A three-byte spoil
    // placed at the end of a line runs over the line break into the next line.
    std::string text = canonical;
    for (int i = 0; i < 3; ++i) {
        // Picks only among whole lines, because the division truncates. A trailing short line is
        // never chosen, and the text must hold at least one full line or this divides by zero.
        const std::size_t line = random() % (text.size() / kLineLength);
        text.replace(line * kLineLength + random() % kLineLength, spoil.size(), spoil);
    }
    return text;
}

TEST_P(KernelPathsTest, CanonicalLinesAreReadTheSameOnEveryPath) {
    std::mt19937 random(3);
    for (const CipherKey& key : kKeys) {
        const CipherKernel scalar(DefaultSubstitutionTables(), key, KernelPath::Scalar);
        const CipherKernel vector(DefaultSubstitutionTables(), key, GetParam());
        // 80000 codes make 4000 full lines, so the canonical text has no short last line. Only its
        // CipherTextSize bytes are kept, dropping the guard bytes Encipher adds.
        const std::vector<Byte> cipher = Encipher(scalar, RandomBytes(std::size_t{20} * 4000, 4), 0);
        const std::string canonical(cipher.begin(),
                                    cipher.begin() + static_cast<std::ptrdiff_t>(CipherTextSize(80000)));
        for (const std::string& spoil : {std::string("300"), std::string("9"), std::string("x"), std::string("\n")}) {
            // The appended "\r\n" adds an empty line after the last full one.
            const std::string text = Spoiled(canonical, spoil, random) + "\r\n";
            // Line starts and starts within a line, across runs of C2 and of C3..C5, far ones.
            for (std::uint64_t first :
                 {std::uint64_t{0}, std::uint64_t{237}, std::uint64_t{65000}, std::uint64_t{65000 + 7},
                  std::uint64_t{16711680 - 4000 + 13}, std::uint64_t{1} << 24, (std::uint64_t{1} << 32) - 3333}) {
                // The text was enciphered from position 0 but is read here from other starts, so
                // the output is not the original plaintext. Only agreement between the paths
                // matters. 237 and 65007 are not multiples of the 20 codes per line.
                std::vector<Byte> a(text.size()), b(text.size());
                const auto* bytes = reinterpret_cast<const Byte*>(text.data());
                // A limit of 1 << 30 codes is never reached, so only the spoiled lines or the end
                // of the text stop reading.
                const std::size_t fromScalar =
                    scalar.DecipherCanonicalLines(bytes, text.size(), first, 1u << 30, a.data());
                const std::size_t fromVector =
                    vector.DecipherCanonicalLines(bytes, text.size(), first, 1u << 30, b.data());
                // The vector path must stop at the same code as the scalar one, not merely give
                // the same bytes up to where it stopped.
                ASSERT_EQ(fromVector, fromScalar) << spoil;
                // Only the first fromScalar bytes are compared, because the rest of each buffer is
                // not written. With the limit of 130 below, 130 codes are 6.5 lines, and only 6
                // whole lines (120 codes) are read.
                ASSERT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(fromScalar), b.begin()));
                // The limit on codes is kept to the line.
                EXPECT_EQ(vector.DecipherCanonicalLines(bytes, text.size(), first, 130, b.data()),
                          std::min<std::size_t>(120, fromScalar));
            }
        }
    }
}

// The vector line readers against the plain one, with each byte of a line
// spoiled in every way that lies next to what is allowed there.
struct LineReader {
    KernelPath path;
    // Reads one line into kCodesPerLine codes and returns whether the line was canonical. The same
    // contract is kept by CipherKernel::ParseCanonicalLine.
    bool (*parse)(const Byte* text, Byte* codes);
};

class VectorLineReader : public ::testing::TestWithParam<LineReader> {
protected:
    void SetUp() override {
        // Same skip as KernelPathsTest, keyed on the reader's path.
        if (!IsAvailable(GetParam().path)) GTEST_SKIP() << "this processor has no " << KernelPathName(GetParam().path);
    }
};

// Elsewhere there is no vector path, and nothing to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorLineReader);

#if CIPHORA_X86_KERNELS || CIPHORA_NEON_KERNEL
// Defined only when some vector kernel is compiled, because an array with no initializers cannot
// be declared.
const LineReader kLineReaders[] = {
#if CIPHORA_X86_KERNELS
    {KernelPath::Avx2, avx2::ParseLine},
#endif
#if CIPHORA_NEON_KERNEL
    {KernelPath::Neon, neon::ParseLine},
#endif
};

INSTANTIATE_TEST_SUITE_P(Vector, VectorLineReader, ::testing::ValuesIn(kLineReaders),
                         [](const auto& info) { return std::string(KernelPathName(info.param.path)); });
#endif

TEST_P(VectorLineReader, TakesExactlyTheCanonicalLines) {
    std::string line;
    // Even codes are 255, the highest allowed value, and odd codes are 107 to 233, so every code
    // has three digits.
    for (int code = 0; code < 20; ++code) line += code % 2 == 0 ? "255" : std::to_string(100 + 7 * code);
    line += "\r\n";
    // Besides the canonical line, these add all-zero and all-two lines, which are valid, a last
    // code of 256 and a code of 299 at code 15 (45 digits in), which are not.
    std::vector<std::string> lines = {line, std::string(60, '0') + "\r\n", std::string(60, '2') + "\r\n",
                                      std::string(57, '1') + "256\r\n",
                                      std::string(45, '1') + "299" + std::string(12, '1') + "\r\n"};
    // 62 positions times 12 spoils add 744 variants. A '6' in the last digit of a "255" makes 256.
    // '/' and ':' are the bytes either side of the digits.
    for (std::size_t at = 0; at < kLineLength; ++at)
        for (char spoil : {'/', ':', '0', '9', '2', '6', '\r', '\n', ' ', '\0', '\xB0', '\xFF'}) {
            std::string spoiled = line;
            spoiled[at] = spoil;
            lines.push_back(spoiled);
        }
    for (const std::string& text : lines) {
        // Both arrays start at zero, so a reader that leaves codes unwritten shows as a mismatch
        // rather than garbage.
        Byte expected[kCodesPerLine] = {}, codes[kCodesPerLine] = {};
        const auto* bytes = reinterpret_cast<const Byte*>(text.data());
        // The scalar parser is the reference, and the vector reader must accept or refuse exactly
        // the lines it does.
        const bool canonical = CipherKernel::ParseCanonicalLine(bytes, expected);
        ASSERT_EQ(GetParam().parse(bytes, codes), canonical) << text;
        // A refused line's codes are not compared.
        if (canonical) {
            EXPECT_TRUE(std::equal(codes, codes + kCodesPerLine, expected)) << text;
        }
    }
}

TEST(KernelPaths, EachIsDescribedOnceAndAnUnavailableOneIsRefused) {
    for (const KernelPath path : {KernelPath::Scalar, KernelPath::Avx2, KernelPath::Avx512, KernelPath::Neon}) {
        // Describe must return the entry for the path asked for, and every name must read back to
        // its path.
        EXPECT_EQ(Describe(path).path, path);
        EXPECT_EQ(KernelPathNamed(KernelPathName(path)), path);
        // The vector part is null exactly for the scalar path and for paths this processor lacks.
        EXPECT_EQ(Describe(path).vector == nullptr, path == KernelPath::Scalar || !IsAvailable(path));
        if (!IsAvailable(path)) {
            // Building a kernel on an unavailable path throws std::invalid_argument, so it cannot
            // be run.
            EXPECT_THROW(CipherKernel(DefaultSubstitutionTables(), kKeys[0], path), std::invalid_argument);
        }
    }
    EXPECT_TRUE(IsAvailable(KernelPath::Scalar));
    // Available paths run from scalar first to the best path last.
    EXPECT_EQ(AvailableKernelPaths().front(), KernelPath::Scalar);
    EXPECT_EQ(AvailableKernelPaths().back(), BestKernelPath());
    // A name outside the four paths reads as nothing.
    EXPECT_FALSE(KernelPathNamed("sse2"));
}

TEST(CipherTextDecoder, FastLinesAndDigitByDigitReadingAgreeWithTheModel) {
    std::mt19937 random(9);
    const CipherKey key = kKeys[2];
    const testing::ReferenceCipher model(DefaultSubstitutionTables(), key);
    // 30000 codes fill exactly 1500 lines, so any deviation comes from the spoils.
    const std::string canonical = model.Encrypt(RandomBytes(30000, 6));
    for (const std::string& spoil :
         {std::string("999"), std::string(" "), std::string("12"), std::string("\r\n1"), std::string("a")}) {
        const std::string text = Spoiled(canonical, spoil, random);
        for (KernelPath path : AvailableKernelPaths()) {
            const CipherKernel kernel(DefaultSubstitutionTables(), key, path);
            std::vector<int> reductions;
            // Collects each code the decoder reports through its callback, in order, to compare
            // with what the model records.
            CipherTextDecoder decoder(kernel, [&](int code, std::uint64_t) { reductions.push_back(code); });
            std::string plain;
            // In pieces of odd sizes, as a stream delivers them.
            for (std::size_t at = 0; at < text.size(); at += 4097)
                decoder.Feed(reinterpret_cast<const Byte*>(text.data()) + at,
                             std::min<std::size_t>(4097, text.size() - at), plain);
            // Finish gets the total byte count, so whatever is still held from the last piece is
            // flushed.
            decoder.Finish(plain, text.size());
            std::vector<int> expectedReductions;
            // The model's Decrypt both gives the plaintext and fills the codes it reports, so
            // output and reports are checked against one reading.
            ASSERT_EQ(plain, model.Decrypt(text, &expectedReductions)) << spoil;
            EXPECT_EQ(reductions, expectedReductions) << spoil;
            EXPECT_TRUE(decoder.Deviated());
        }
    }
}

// Canonical text fed in pieces of whole lines, as a worker reads its block,
// stays canonical: a piece that ends with a line ends at a line start. Cut
// anywhere else it is still read right, and deviates only where cut.
TEST(CipherTextDecoder, CanonicalLinesInPiecesOfWholeLinesStayCanonical) {
    const CipherKey key = kKeys[1];
    const testing::ReferenceCipher model(DefaultSubstitutionTables(), key);
    // 60007 bytes are 3000 full lines plus 7 codes. The text is 186000 bytes of whole lines, then
    // a 21-digit short line with its break.
    const std::string plain = RandomBytes(20 * 3000 + 7, 8);
    const std::string text = model.Encrypt(plain);
    struct Case {
        std::size_t piece;
        bool canonical;
    };
    for (const Case c : {Case{kLineLength, true}, Case{kLineLength * 100, true}, Case{1000, false}}) {
        for (KernelPath path : AvailableKernelPaths()) {
            const CipherKernel kernel(DefaultSubstitutionTables(), key, path);
            CipherTextDecoder decoder(kernel, [](int, std::uint64_t) {});
            // Each code takes at least kDigitsPerCode digits, so the text size divided by that
            // bounds the plain bytes. The +1 covers the remainder.
            std::vector<Byte> out(text.size() / kDigitsPerCode + 1);
            std::size_t written = 0;
            for (std::size_t at = 0; at < text.size(); at += c.piece) {
                const std::size_t size = std::min(c.piece, text.size() - at);
                // PlainRoom(size) must fit in what is left of out before each Feed. Otherwise the
                // buffer sizing above would be wrong.
                ASSERT_LE(written + decoder.PlainRoom(size), out.size());
                // Feed returns how many plain bytes it wrote, and the next piece writes after
                // them.
                written += decoder.Feed(reinterpret_cast<const Byte*>(text.data()) + at, size, out.data() + written);
            }
            written += decoder.Finish(out.data() + written, text.size());
            EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)), plain)
                << c.piece << " " << KernelPathName(path);
            // The last line is short, which no canonical text avoids.
            EXPECT_EQ(decoder.Deviated(), true);
            CipherTextDecoder wholeLines(kernel, [](int, std::uint64_t) {});
            // 186023 / 62 * 62 = 186000, the bytes of whole lines without the short tail.
            const std::size_t lines = text.size() / kLineLength * kLineLength;
            // All three piece sizes divide 186000. A piece of 1000, though, is 16 lines plus 8
            // bytes, so every piece after the first starts mid-line. Output goes to the start of
            // out each time and is not checked.
            for (std::size_t at = 0; at + c.piece <= lines; at += c.piece)
                wholeLines.Feed(reinterpret_cast<const Byte*>(text.data()) + at, c.piece, out.data());
            EXPECT_EQ(wholeLines.Deviated(), !c.canonical) << c.piece << " " << KernelPathName(path);
        }
    }
}

}  // namespace
}  // namespace ciphora
