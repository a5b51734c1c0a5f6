/*
 * Runs EncipherStream and DecipherStream over in-memory positioned ends and compares them with
 * single-pass results. MemorySource and MemorySink can throw at a chosen byte offset, so a read or
 * write failure in any block can be placed. The decipher check feeds canonical, line-inserted and
 * altered texts to a one-pass CipherTextDecoder and to DecipherStream and expects the same output
 * and the same reports. The BlockTrust tests pin down which worker results stand for the single
 * pass.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "cipher/CipherTextDecoder.h"
#include "cipher/SubstitutionTables.h"
#include "common/KeyedCipher.h"
#include "common/TestFiles.h"
#include "pass/BlockTrust.h"
#include "pass/FileStreams.h"

namespace ciphora {
namespace {

using testing::Enciphered;
using testing::RandomBytes;

// Files large enough to be split across the workers.
constexpr std::size_t kLarge = 12u << 20;

// Stand-ins for a file read anywhere and an output written anywhere, which
// drive the form of the conversions that workers read and write in.
class MemorySource : public PositionedSource {
public:
    explicit MemorySource(std::string bytes, std::uint64_t failAt = ~std::uint64_t{0})
        : bytes_(std::move(bytes)), failAt_(failAt) {}
    std::uint64_t Length() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
        // A read or write throws only when the failing offset lies inside [offset, offset + size),
        // so the default of all ones never fails a buffer of practical size.
        if (offset <= failAt_ && failAt_ < offset + size) throw ReadFailure(kDeviceIoError, "bad sector");
        const std::size_t got = std::min<std::size_t>(size, bytes_.size() - offset);
        std::copy_n(bytes_.data() + offset, got, static_cast<char*>(buffer));
        return got;
    }

private:
    std::string bytes_;
    std::uint64_t failAt_;
};

class MemorySink : public PositionedSink {
public:
    explicit MemorySink(std::uint64_t failAt = ~std::uint64_t{0}) : failAt_(failAt) {}
    using ByteSink::Write;
    // Sequential writes continue at inOrder_, the end of the most recent write of either kind.
    void Write(const void* data, std::size_t size) override { WriteAt(inOrder_, data, size); }
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        if (offset <= failAt_ && failAt_ < offset + size) throw WriteFailure(kDiskFull, "disk full");
        const std::lock_guard lock(mutex_);
        // Blocks may arrive out of order, so a later one grows the string with zeros that an
        // earlier block's write fills in afterwards.
        if (bytes_.size() < offset + size) bytes_.resize(offset + size, '\0');
        std::copy_n(static_cast<const char*>(data), size, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        inOrder_ = offset + size;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::mutex mutex_;
    std::string bytes_;
    std::uint64_t inOrder_ = 0;
    std::uint64_t failAt_;
};

class StandInEndsTest : public ::testing::Test {
protected:
    StandInEndsTest() : kernel(DefaultSubstitutionTables(), *ParseBlankTrimmedKey(testing::kTestKey)) {}
    CipherKernel kernel;
};

TEST_F(StandInEndsTest, PositionedEndsGiveTheStringResults) {
    // kLarge + 11 bytes makes the last block a short one.
    const std::string plain = RandomBytes(kLarge + 11, 3);
    const MemorySource plainSource(plain);
    MemorySink cipherSink;
    EXPECT_EQ(EncipherStream(kernel, plainSource, cipherSink), plain.size());
    ASSERT_EQ(cipherSink.Bytes(), Enciphered(plain));

    const std::string canonical = cipherSink.Bytes();
    // middle is half the canonical text rounded down to a whole number of lines, so "123\r\n" goes
    // in between two lines, and the "999" replacement lands 62 bytes into the line that starts
    // there.
    const std::size_t middle = canonical.size() / 2 / kLineLength * kLineLength;
    for (const std::string& text : {canonical, canonical.substr(0, middle) + "123\r\n" + canonical.substr(middle),
                                    std::string(canonical).replace(middle + 62, 3, "999")}) {
        using Reductions = std::vector<std::pair<int, std::uint64_t>>;
        Reductions expected;
        // The one-pass decoder gives the expected plain text and the (code, index) reports that
        // DecipherStream must reproduce in the same order.
        CipherTextDecoder onePass(kernel, [&](int code, std::uint64_t index) { expected.emplace_back(code, index); });
        std::string expectedPlain;
        onePass.Feed(reinterpret_cast<const Byte*>(text.data()), text.size(), expectedPlain);
        onePass.Finish(expectedPlain, text.size());

        const MemorySource source(text);
        MemorySink sink;
        Reductions reductions;
        const DecipherSummary summary = DecipherStream(
            kernel, source, sink, [&](int code, std::uint64_t index) { reductions.emplace_back(code, index); });
        EXPECT_EQ(sink.Bytes(), expectedPlain);
        EXPECT_EQ(reductions, expected);
        EXPECT_EQ(summary.cipherLength, text.size());
        EXPECT_EQ(summary.plainLength, sink.Bytes().size());
    }
}

TEST_F(StandInEndsTest, AFailureInAnyBlockReachesTheCaller) {
    const std::string plain = RandomBytes(kLarge, 4);
    const std::string text = Enciphered(plain);
    // The failure is placed at the first byte, the middle and the last byte, so it hits the first,
    // a middle and the final block.
    for (const std::uint64_t at : {std::uint64_t{0}, std::uint64_t{kLarge / 2}, std::uint64_t{kLarge - 1}}) {
        SCOPED_TRACE(at);
        MemorySink sink;
        EXPECT_THROW(EncipherStream(kernel, MemorySource(plain, at), sink), ReadFailure);
        EXPECT_THROW(DecipherStream(kernel, MemorySource(text, at), sink, {}), ReadFailure);
        MemorySink fullAt(at);
        EXPECT_THROW(EncipherStream(kernel, MemorySource(plain), fullAt), WriteFailure);
        EXPECT_THROW(DecipherStream(kernel, MemorySource(text), fullAt, {}), WriteFailure);
    }
}

// Which worker results stand for the single pass, by what the worker found
// and whether its block is the last.
TEST(BlockTrust, OnlyCanonicalUnreportedBlocksStandExceptThatNothingFollowsTheLast) {
    struct Case {
        bool canonical, reduced, last, stands;
    };
    // The rows give canonical, reduced, last and whether the result stands.
    const Case cases[] = {
        {true, false, false, true},   {true, false, true, true},  // canonical, nothing to report
        {false, false, true, true},                               // the last may deviate: nothing follows it
        {false, false, false, false},                             // the next block's first index is unknown
        {true, true, false, false},   {true, true, true, false},  // reports must come in order
        {false, true, false, false},  {false, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(block_trust::Stands({c.canonical, c.reduced}, c.last), c.stands)
            << "canonical " << c.canonical << ", reduced " << c.reduced << ", last " << c.last;
}

TEST(BlockTrust, CanonicalLinesHoldTwentyCodesEach) {
    EXPECT_EQ(block_trust::CodesBeforeCanonical(0), 0u);
    EXPECT_EQ(block_trust::CodesBeforeCanonical(kLineLength), kCodesPerLine);
    // The uint64_t keeps the byte count in 64 bits; 16,912,000 lines at twenty codes each is
    // 338,240,000 codes.
    EXPECT_EQ(block_trust::CodesBeforeCanonical(std::uint64_t{kLineLength} * 16912 * 1000), 20u * 16912 * 1000);
}

}  // namespace
}  // namespace ciphora
