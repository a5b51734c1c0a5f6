#include <gtest/gtest.h>

#include "common/FarFile.h"
#include "legacy/common/TestPlatform.h"
#include "legacy/runtime/RichTextBox.h"
#include "legacy/runtime/mdlFileExist.h"
#include "support/RuntimeError.h"

namespace ciphora {
namespace {

class FarFile : public ::testing::Test {
protected:
    void SetUp() override { testing::WriteFarFile(path_); }

    testing::TestPlatform platform_;
    const std::string path_ = platform_.directory.File("sparse.bin");
};

TEST_F(FarFile, IsPresent) { EXPECT_EQ(FileExist(path_), 1); }

// A string holds less than 4 GiB on a 32-bit system: loading such a file
// whole runs out of memory, never loads a shorter text. (A 64-bit system
// would load all of it; that is not tried here.)
TEST_F(FarFile, LoadedWholeOnA32BitSystemRunsOutOfMemory) {
    if (sizeof(std::size_t) >= sizeof(std::uint64_t)) GTEST_SKIP() << "a string holds it on this system";
    RichTextBox box;
    try {
        box.LoadFile(path_, rtfText);
        ADD_FAILURE() << "loaded " << box.Text().size() << " bytes";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), kOutOfMemory);
    }
}

}  // namespace
}  // namespace ciphora
