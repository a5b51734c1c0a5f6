// The input of a pass knows when its file was written to after it was
// opened: in place, such a source holds more than its result and stays.

#include <gtest/gtest.h>

#include <fstream>

#include "common/TestFiles.h"
#include "pass/FilePass.h"

namespace ciphora {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(PassInput, SaysWhetherItsFileWasWrittenToSinceItWasOpened) {
    TempDir directory;
    const std::string path = directory.File("letter");
    struct Case {
        const char* change;
        void (*make)(const std::string& path);
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"a line appended", [](const std::string& path) { std::ofstream(path, std::ios::app) << "late line\n"; }, true},
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 3); }, true},
    };
    for (const Case& c : cases) {
        WriteFile(path, "Dear friend,\n");
        const PassInput input(SystemFile::OpenForReading(path), false, true);
        c.make(path);
        EXPECT_EQ(input.ChangedSinceOpened(), c.changed) << c.change;
    }
}

}  // namespace
}  // namespace ciphora
