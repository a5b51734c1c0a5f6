#include <gtest/gtest.h>

#include "common/TestPlatform.h"
#include "support/ByteStreams.h"
#include "support/OutputFile.h"
#include "support/Platform.h"
#include "support/ReadOnlyFile.h"
#include "support/RichTextBox.h"
#include "support/RuntimeError.h"
#include "support/mdlFileExist.h"

namespace ciphora {
namespace {

// Offsets past 4 GiB, where 32 bits wrap: on a 32-bit system a file is
// opened, sized, read and written there only with 64-bit file offsets. The
// file is sparse: one byte at 2^32 + 7 after a hole, so nothing near 4 GiB
// is written to disk.
constexpr std::uint64_t kFarOffset = (std::uint64_t{1} << 32) + 7;

class FilePastFourGiB : public ::testing::Test {
protected:
    void SetUp() override {
        OutputFile output(path_);
        ASSERT_NE(output.Positioned(), nullptr);
        output.Positioned()->WriteAt(3, "near", 4);
        output.Positioned()->WriteAt(kFarOffset, "F", 1);
        output.Commit();
    }

    testing::TestPlatform platform_;
    const std::string path_ = platform_.directory.File("sparse.bin");
};

TEST_F(FilePastFourGiB, IsSizedReadAndWrittenWhereItsBytesLie) {
    const ReadOnlyFile file(path_);
    ASSERT_EQ(file.Size(), kFarOffset + 1);
    char bytes[8] = {};
    ASSERT_EQ(file.ReadAt(kFarOffset - 3, bytes, sizeof bytes), 4u) << "fewer only at the end";
    EXPECT_EQ(std::string(bytes, 4), std::string("\0\0\0F", 4));
    ASSERT_EQ(file.ReadAt(3, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "near") << "the far byte landed at its offset less 2^32";

    // In order from past 4 GiB, as a pass that takes over from its workers reads.
    const FileSource source(file);
    SourceFrom rest(source, kFarOffset - 1);
    EXPECT_EQ(rest.Size(), 2u);
    ASSERT_EQ(rest.Read(bytes, sizeof bytes), 2u);
    EXPECT_EQ(std::string(bytes, 2), std::string("\0F", 2));
    EXPECT_NO_THROW(source.CheckEnd());
}

TEST_F(FilePastFourGiB, IsPresent) { EXPECT_EQ(FileExist(path_), 1); }

// A string holds less than 4 GiB on a 32-bit system: loading such a file
// whole runs out of memory, never loads a shorter text. (A 64-bit system
// would load all of it; that is not tried here.)
TEST_F(FilePastFourGiB, LoadedWholeOnA32BitSystemRunsOutOfMemory) {
    if (sizeof(std::size_t) >= sizeof(std::uint64_t)) GTEST_SKIP() << "a string holds it on this system";
    RichTextBox box;
    try {
        box.LoadFile(path_, rtfText);
        ADD_FAILURE() << "loaded " << box.Text().size() << " bytes";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), kOutOfMemory);
    }
}

// The log's time stamps stay right past 2038, when 32 bits of seconds since
// 1970 run out: the system's time is 64-bit on 32-bit systems too.
TEST(LocalCalendarTime, GoesOnPast2038) {
    const std::tm local = LocalCalendarTime(static_cast<std::time_t>(std::int64_t{1} << 31) + 86400);
    EXPECT_EQ(local.tm_year + 1900, 2038);
    EXPECT_EQ(local.tm_mon + 1, 1);
}

}  // namespace
}  // namespace ciphora
