/*
 * Tests clsFileRead's members that read a whole file at once, on names given through a directory
 * that already ends in the separator. ReadComplete opens the file, delivers all of it in
 * OutPutString and closes it, and it reads only while the end flag is clear. LoadFileOutputString
 * loads the file and resets BigStringPointer to 1 for ReadLineCrLf, logging missing files, failed
 * loads and slow loads but always returning 0. LoadFileRtb reports errors by number through the
 * trap path. A sparse file past 4 GiB checks reading from its start and the out-of-memory case on
 * a 32-bit system.
 */
#include "ReaderFixture.h"
#include "legacy/runtime/NumberedFiles.h"
#include "support/OutputFile.h"
#include "support/RuntimeError.h"

namespace ciphora {
namespace {

using testing::ReaderTest;

class WholeFileTest : public ReaderTest {
protected:
    // Appends the separator here, so these tests use the directory spelling that already ends in
    // one.
    void Name(const std::string& name) {
        reader.DirectoryName(platform.directory.Path().string() + kPathSeparator);
        reader.FileName(name);
    }
};

// 150000 random bytes take many chunks, so this checks that ReadComplete joins them all. The test
// expects the reader's file under FreeFile() + 10, and it must be closed afterwards.
TEST_F(WholeFileTest, ReadCompleteDeliversTheWholeFileAndClosesIt) {
    const std::string contents = testing::RandomBytes(150000, 4);
    Write("big", contents);
    Name("big");
    const std::int32_t number = NumberedFiles::FreeFile() + 10;
    EXPECT_EQ(reader.ReadComplete(), 0);
    EXPECT_EQ(reader.OutPutString(), contents);
    EXPECT_THROW(NumberedFiles::Eof(number), RuntimeError);

    // Without clearing the end flag a second read delivers nothing.
    EXPECT_EQ(reader.ReadComplete(), 0);
    EXPECT_EQ(reader.OutPutString(), "");
    // Only clearing the end flag lets ReadComplete read the file again.
    reader.IsEndOfFile(0);
    EXPECT_EQ(reader.ReadComplete(), 0);
    EXPECT_EQ(reader.OutPutString(), contents);
}

// An empty file gives 0 and an empty buffer. A missing file gives -1, and its log line carries
// OpenFile's prefix.
TEST_F(WholeFileTest, ReadCompleteOfEmptyAndMissingFiles) {
    Write("empty", "");
    Name("empty");
    EXPECT_EQ(reader.ReadComplete(), 0);
    EXPECT_EQ(reader.OutPutString(), "");

    clsFileRead other;
    other.DirectoryName(platform.directory.Path().string());
    other.FileName("missing");
    EXPECT_EQ(other.ReadComplete(), -1);
    EXPECT_EQ(platform.LogMessages(), std::vector<std::string>{"clsFileRead.OpenFile-Not Found: " + Path("missing")});
}

TEST_F(WholeFileTest, LoadFileOutputStringThenLinesInOrder) {
    Write("lines", "first\r\n\r\nthird\r\nlast");
    Name("lines");
    // Any earlier position, 40 here, is reset to 1 by the load, so splitting starts at the first
    // byte.
    reader.BigStringPointer(40);
    EXPECT_EQ(reader.LoadFileOutputString(), 0);
    EXPECT_EQ(reader.BigStringPointer(), 1);
    std::vector<std::string> lines;
    while (reader.BigStringPointer() <= static_cast<std::int32_t>(reader.OutPutString().size())) {
        reader.ReadLineCrLf();
        lines.push_back(reader.LineString());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "third", "last"}));
    EXPECT_EQ(platform.Log(), "");
}

// A missing file still returns 0. It clears the stale buffer, resets the position to 1 and logs
// "File not exist" with the full path.
TEST_F(WholeFileTest, LoadFileOutputStringOfAMissingFile) {
    Name("missing");
    reader.OutPutString("stale");
    EXPECT_EQ(reader.LoadFileOutputString(), 0);
    EXPECT_EQ(reader.OutPutString(), "");
    EXPECT_EQ(reader.BigStringPointer(), 1);
    EXPECT_EQ(platform.LogMessages(),
              std::vector<std::string>{"clsFileRead.LoadFileOutputString-File not exist: " + Path("missing")});
}

TEST_F(WholeFileTest, SlowLoadsAreLoggedWithTheirTime) {
    Write("slow", "text");
    Name("slow");
    // The logged 1.75 is the last timer reading minus the first (101.75 - 100.0). The second
    // platform's two readings, 1.0 apart, log nothing, so this load stays unlogged.
    platform.timerReadings = {100.0f, 101.5f, 101.75f};
    EXPECT_EQ(reader.LoadFileOutputString(), 0);
    EXPECT_EQ(reader.OutPutString(), "text");
    EXPECT_EQ(platform.LogMessages(), std::vector<std::string>{"clsFileRead.LoadFileOutputString-Time to Load: 1.75"});

    testing::TestPlatform fast;
    fast.timerReadings = {100.0f, 101.0f};
    testing::WriteFile(fast.directory.Path() / "fast", "text");
    clsFileRead other;
    other.FileName(fast.directory.File("fast"));
    EXPECT_EQ(other.LoadFileOutputString(), 0);
    EXPECT_EQ(fast.Log(), "");
}

// Loading a directory returns 0 with an empty buffer, and the last log line carries error 75 and
// the path.
TEST_F(WholeFileTest, AFailedLoadIsLoggedWithItsError) {
    std::filesystem::create_directory(Path("folder"));
    Name("folder");
    EXPECT_EQ(reader.LoadFileOutputString(), 0);
    EXPECT_EQ(reader.OutPutString(), "");
    EXPECT_EQ(platform.LogMessages().back(),
              "clsFileRead.LoadFileOutputString-Error .LoadFile: " + Path("folder") + " 75 Path/File access error");
}

// LoadFileRtb returns 0 on success yet leaves OutPutString empty. For a missing file it returns 53
// and logs a trapped-error line, even though no traps are armed in this test.
TEST_F(WholeFileTest, LoadFileRtbReportsWhetherTheLoadWorked) {
    Write("there", "text");
    Name("there");
    EXPECT_EQ(reader.LoadFileRtb(), 0);
    EXPECT_EQ(reader.OutPutString(), "");
    Name("missing");
    EXPECT_EQ(reader.LoadFileRtb(), 53);
    EXPECT_EQ(platform.LogMessages(),
              std::vector<std::string>{"TRAPPED ERROR!: clsFileRead.LoadFileRtb-Error: 53 File not found"});
}

// A file past 4 GiB (sparse: a line, then a hole) is found and read from its
// start on every system, a 32-bit one included. Loaded whole on a 32-bit
// system, where a string holds less, it is out of memory, never a shorter
// text; a 64-bit one would load all of it, which is not tried here.
TEST_F(WholeFileTest, AFilePastFourGiBIsReadAndOnA32BitSystemTooLargeToLoad) {
    {
        OutputFile output(Path("huge"));
        // Writes 12 bytes at offset 0 and one byte at 2^32 + 7, so the file is 2^32 + 8 bytes long
        // with a hole between them.
        output.Positioned()->WriteAt(0, "first line\r\n", 12);
        output.Positioned()->WriteAt((std::uint64_t{1} << 32) + 7, "\n", 1);
        output.Commit();
    }
    Name("huge");
    // Opening the file and reading its first line works, since only the start of the file is read.
    ASSERT_EQ(reader.OpenFile(), 0);
    EXPECT_EQ(reader.ReadNextLine1310(), 0);
    EXPECT_EQ(reader.LineString(), "first line");
    EXPECT_EQ(reader.CloseFile(), 0);
    EXPECT_EQ(platform.Log(), "");

    // Only where size_t is narrower than 64 bits is the whole-file load expected to fail with
    // kOutOfMemory, logged as a trapped error.
    if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
        EXPECT_EQ(reader.LoadFileRtb(), kOutOfMemory);
        EXPECT_EQ(platform.LogMessages(),
                  std::vector<std::string>{"TRAPPED ERROR!: clsFileRead.LoadFileRtb-Error: 7 Out of memory"});
    }
}

TEST_F(WholeFileTest, ReadNextRtbChunkOnlyWarns) {
    // Each call returns 0 and logs the same warning, so two calls give two identical lines.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(reader.ReadNextRtbChunk(), 0);
    EXPECT_EQ(platform.LogMessages(), (std::vector<std::string>(2, "DANGER!! - this function is now disabled!!!")));
}

}  // namespace
}  // namespace ciphora
