/*
 * Tests FileExist, which answers 1 or 0 for a path. A wildcard path is answered by matching the
 * directory's entries, and a path with two or more colons is logged as illegal. A directory or a
 * hidden file that refuses readers counts as present after its open errors are logged.
 * WildcardMatch and DirectorySearch are tested directly, including which entries a search lists.
 * Each call yields three event passes.
 */
#include <gtest/gtest.h>

#include "common/SystemTestSupport.h"
#include "legacy/common/TestPlatform.h"
#include "legacy/runtime/DirectorySearch.h"
#include "legacy/runtime/mdlFileExist.h"

namespace ciphora {
namespace {

using testing::TestPlatform;
using testing::WriteFile;

// The prefix that every FileExist log line starts with.
constexpr const char* kPrefix = "mdlFileExist.FileExist-";

class FileExistTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return platform.directory.File(name); }

    TestPlatform platform;
};

// Each case installs a fresh platform, so its log holds only that case's lines. The wildcards
// *.txt and pres?nt.txt find present.txt. "*.none" with no match logs a line, but "?.none" does
// not. A single colon gives 0 silently, two colons are logged, and a hidden file counts as
// present.
TEST_F(FileExistTest, AnswersByWhatThePathNames) {
    WriteFile(Path("present.txt"), "x");
    WriteFile(Path("b.dat"), "x");
    WriteFile(Path(".hidden"), "x");
    struct Case {
        std::string path;
        std::int32_t result;
        std::vector<std::string> logged;
    };
    // One colon only: the drive's where paths have one, else one put before.
    const std::string oneColon =
        Path("missing").find(':') == std::string::npos ? "c:" + Path("missing") : Path("missing");
    const Case cases[] = {
        {Path("present.txt"), 1, {}},
        {Path("missing.txt"), 0, {}},
        {Path("nodir/missing.txt"), 0, {}},
        {Path("*.txt"), 1, {}},
        {Path("pres?nt.txt"), 1, {}},
        {Path("*.none"),
         0,
         {std::string(kPrefix) +
          "Man versucht ein wildcard zu benutzen-folgendes quelle macht immer Fehler mit sowie: " + Path("*.none")}},
        {Path("?.none"), 0, {}},
        {"c:x:" + Path("a"),
         0,
         {std::string(kPrefix) + "Ein Filename mit zwei oder mehr : !! illegal!: c:x:" + Path("a")}},
        {oneColon, 0, {}},
        {Path(".hidden"), 1, {}},
        {Path(std::string("present.txt\0tail", 16)), 0, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        TestPlatform local;
        WriteFile(local.directory.File("present.txt"), "x");
        EXPECT_EQ(FileExist(c.path), c.result) << c.path;
        EXPECT_EQ(local.LogMessages(), c.logged) << c.path;
    }
}

TEST_F(FileExistTest, YieldsThreeTimesBeforeLooking) {
    WriteFile(Path("present.txt"), "x");
    FileExist(Path("present.txt"));
    EXPECT_EQ(platform.eventPasses, 3);
}

// A directory fails to open with error 75 rather than 53. The test expects two log lines, the
// first error and the final verdict, and an answer of 1.
TEST_F(FileExistTest, ADirectoryFailsSixOpensLogsTwiceAndCountsAsPresent) {
    std::filesystem::create_directory(Path("folder"));
    EXPECT_EQ(FileExist(Path("folder")), 1);
    EXPECT_EQ(
        platform.LogMessages(),
        (std::vector<std::string>{
            std::string(kPrefix) + "Error nicht 53!Error: 75 : " + Path("folder"),
            std::string(kPrefix) +
                "5 Mal Error nicht 53-endlich habe ich gesagt, dass file existiert! Error: 75 : " + Path("folder")}));
}

// A visible file is found by the directory search before any open; a hidden
// one is opened, and a refusal then still counts as present.
TEST_F(FileExistTest, AHiddenFileThatRefusesReadersCountsAsPresent) {
    const std::string path = Path(".locked");
    WriteFile(path, "x");
    testing::HideFile(path);
    // Opening the directory's permissions fully leaves the file's own refusal as the only
    // obstacle.
    std::filesystem::permissions(platform.directory.Path(), std::filesystem::perms::all);
    const testing::ReadersRefused refused(path);
    // The check runs unprivileged, so the refused read applies. The open then fails with error 70,
    // which is logged, and the file counts as present.
    EXPECT_EQ(testing::RunUnprivileged([&] { return FileExist(path); }), 1);
    EXPECT_EQ(
        platform.LogMessages(),
        (std::vector<std::string>{std::string(kPrefix) + "file open mit error 70-shared/locking error: " + path}));
}

TEST(WildcardMatch, MatchesAsADirectorySearchDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Matching ignores case, and ? needs exactly one character. "*.*" and "data.*" also match
    // names without a dot, but "x.*" does not match "y".
    const Case cases[] = {
        {"*.*", "a.txt", true},     {"*.*", "noext", true},   {"*.txt", "A.TXT", true}, {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},       {"a?c", "ac", false},     {"*", "", true},          {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false}, {"data.*", "data", true}, {"x.*", "y", false},      {"???", "ab", false},
    };
    for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DirectorySearch, ListsOrdinaryVisibleFilesThatMatch) {
    testing::TempDir dir;
    WriteFile(dir.Path() / "a.txt", "");
    WriteFile(dir.Path() / "b.txt", "");
    WriteFile(dir.Path() / "c.dat", "");
    WriteFile(dir.Path() / ".d.txt", "");
    std::filesystem::create_directory(dir.Path() / "e.txt");
    // Only regular, visible files that match are listed. The hidden .d.txt and the directory e.txt
    // are left out.
    DirectorySearch search(dir.File("*.txt"));
    std::vector<std::string> names;
    while (auto name = search.Next()) names.push_back(*name);
    // The search's order is not relied on, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
    // A search in a missing directory yields nothing rather than failing.
    EXPECT_FALSE(DirectorySearch(dir.File("missing/*.txt")).Next());
}

}  // namespace
}  // namespace ciphora
