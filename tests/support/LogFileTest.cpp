// The log of the options form: appended to when it is a regular file,
// created when missing, refused as anything else.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestFiles.h"
#include "support/LogFile.h"
#include "support/RuntimeError.h"
#include "support/SystemFile.h"

namespace ciphora {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// NewYear gives a fixed stamp. tm_mon stays 0 from the value-initialisation, and tm_year counts
// from 1900 as std::tm requires, so entries read 02.01.2026 03:04:05.
std::tm NewYear() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    return time;
}

// An entry is the message and a day.month.year time stamp, in double quotes and ended by CR LF. "
// second " comes out as "second", so its outer spaces are dropped. After the file is rewritten,
// each later open appends after "older" instead of truncating.
TEST(RegularLog, IsCreatedWhenMissingAndAppendedToAfter) {
    const TempDir directory;
    const std::string path = directory.File("run.log");
    LogFile::OpenRegular(path).Append("first", NewYear());
    EXPECT_EQ(ReadFile(path), "\"first 02.01.2026 03:04:05\"\r\n");

    WriteFile(path, "older\r\n");
    LogFile::OpenRegular(path).Append(" second ", NewYear());
    LogFile::OpenRegular(path).Append("third", NewYear());
    EXPECT_EQ(ReadFile(path), "older\r\n\"second 02.01.2026 03:04:05\"\r\n\"third 02.01.2026 03:04:05\"\r\n");
}

// A directory must be refused with kPathFileAccessError and the text "is not a regular file" and
// left standing. SystemFile refuses it too, as NotRegularFile.
TEST(RegularLog, ADirectoryIsRefusedAsNoRegularFile) {
    const TempDir directory;
    const std::string path = directory.File("folder");
    std::filesystem::create_directory(path);
    try {
        LogFile::OpenRegular(path);
        ADD_FAILURE() << "a directory was opened as the log";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.SystemText(), "is not a regular file");
        EXPECT_EQ(error.Number(), kPathFileAccessError);
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_THROW(SystemFile::OpenRegularForAppending(path), NotRegularFile);
}

// A missing parent must be reported as the system's kPathNotFound, not as NotRegularFile, and the
// open must not create that folder.
TEST(RegularLog, AMissingFolderIsTheSystemsFailure) {
    const TempDir directory;
    const std::string path = directory.File("missing") + "/run.log";
    try {
        LogFile::OpenRegular(path);
        ADD_FAILURE() << "a log was opened in a missing folder";
    } catch (const NotRegularFile&) {
        ADD_FAILURE() << "a missing folder was taken for something that is there";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), kPathNotFound);
    }
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "missing"));
}

TEST(RegularLog, ANameWithANulIsABadName) {
    const TempDir directory;
    try {
        // The length 8 keeps the NUL inside the name. Such a name must fail as
        // kBadFileNameOrNumber instead of being cut at the NUL and opening "run".
        SystemFile::OpenRegularForAppending(directory.File(std::string("run\0.log", 8)));
        ADD_FAILURE() << "a name with a NUL was opened";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), kBadFileNameOrNumber);
    }
}

}  // namespace
}  // namespace ciphora
