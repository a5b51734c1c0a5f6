#include <gtest/gtest.h>

#include "common/FarFile.h"
#include "common/TestFiles.h"
#include "support/ByteStreams.h"
#include "support/LogFile.h"
#include "support/ReadOnlyFile.h"

namespace ciphora {
namespace {

using testing::kFarOffset;

// On a 32-bit system a file is opened, sized, read and written past 4 GiB
// only with 64-bit file offsets.
TEST(FilePastFourGiB, IsSizedReadAndWrittenWhereItsBytesLie) {
    const testing::TempDir directory;
    const std::string path = directory.File("sparse.bin");
    testing::WriteFarFile(path);
    const ReadOnlyFile file(path);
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

// The log's time stamps stay right past 2038, when 32 bits of seconds since
// 1970 run out: the system's time is 64-bit on 32-bit systems too.
TEST(LocalCalendarTime, GoesOnPast2038) {
    const std::tm local = LocalCalendarTime(static_cast<std::time_t>(std::int64_t{1} << 31) + 86400);
    EXPECT_EQ(local.tm_year + 1900, 2038);
    EXPECT_EQ(local.tm_mon + 1, 1);
}

}  // namespace
}  // namespace ciphora
