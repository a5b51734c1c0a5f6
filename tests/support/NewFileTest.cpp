// New files written under no name, named only where nothing stands or where
// a regular file may be replaced, and never through a link.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/TestFiles.h"
#include "support/Folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace ciphora {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Each test gets a fresh temporary directory and a Folder opened on it. folder is declared after
// directory, so it is built only once the directory exists.
class NewFileTest : public ::testing::Test {
protected:
    NewFileTest() : folder(Folder::Open(directory.File("."))) {}
    std::string Path(const std::string& name) const { return directory.File(name); }
    std::vector<std::string> Names() const { return folder.Names(); }

    // Written returns the file with its text but unplaced, so each test decides through Place
    // whether and over what it gets its name.
    std::unique_ptr<NewFile> Written(const std::string& name, const std::string& text) {
        auto file = std::make_unique<NewFile>(folder, name);
        file->Sink().Write(text);
        return file;
    }

    TempDir directory;
    Folder folder;
};

TEST_F(NewFileTest, ItIsNamedOnlyWhereNothingStands) {
    std::unique_ptr<NewFile> file = Written("letter", "new");
    NewFile::MakeDurable(std::vector<NewFile*>{file.get()});
    // With false, Place names the file only where nothing stands; otherwise it returns Exists and
    // the old contents stay.
    EXPECT_EQ(file->Place("letter", false), NewFile::Placement::Placed);
    EXPECT_EQ(ReadFile(Path("letter")), "new");

    std::unique_ptr<NewFile> second = Written("letter", "newer");
    EXPECT_EQ(second->Place("letter", false), NewFile::Placement::Exists);
    // Dropping an unplaced file must discard its text, so Names still lists only "letter".
    second.reset();
    EXPECT_EQ(ReadFile(Path("letter")), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"letter"}) << "a file never named leaves no trace";

    // The temporary from Written lives to the end of the full expression, so Place runs before it
    // is destroyed. With true, a regular file is replaced.
    EXPECT_EQ(Written("letter", "replaced")->Place("letter", true), NewFile::Placement::Placed);
    EXPECT_EQ(ReadFile(Path("letter")), "replaced");
    EXPECT_EQ(Names(), std::vector<std::string>{"letter"});
}

// A directory counts as standing: Exists when replacing is off, NotRegular when it is on, and it
// stays a directory.
TEST_F(NewFileTest, AFolderInTheWayIsNeverReplaced) {
    fs::create_directory(Path("letter"));
    EXPECT_EQ(Written("letter", "new")->Place("letter", false), NewFile::Placement::Exists);
    EXPECT_EQ(Written("letter", "new")->Place("letter", true), NewFile::Placement::NotRegular);
    EXPECT_TRUE(fs::is_directory(Path("letter")));
    EXPECT_EQ(Names(), std::vector<std::string>{"letter"});
}

#ifndef _WIN32
// A symlink is treated like the directory: it is never replaced or followed, so its target keeps
// its text and the link remains.
TEST_F(NewFileTest, ALinkInTheWayIsNeverWrittenThrough) {
    WriteFile(Path("victim"), "someone else's");
    fs::create_symlink(Path("victim"), Path("letter"));
    EXPECT_EQ(Written("letter", "new")->Place("letter", false), NewFile::Placement::Exists);
    EXPECT_EQ(Written("letter", "new")->Place("letter", true), NewFile::Placement::NotRegular);
    EXPECT_EQ(ReadFile(Path("victim")), "someone else's");
    EXPECT_TRUE(fs::is_symlink(Path("letter")));
}

// TakeOver gives the file mode bits, setuid and setgid included, and a modification time before
// Place. The counter gives each case its own name, so Place never meets Exists.
TEST_F(NewFileTest, ItTakesItsSourcesBitsTimeAndOwnerOrNothing) {
    struct Case {
        unsigned bits;
        std::optional<std::uint32_t> owner;
        unsigned expected;
    };
    const std::uint32_t me = ::geteuid();
    const Case cases[] = {
        {0640, me, 0640},
        {04755, me, 04755},
        {02755, std::nullopt, 02755},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string name = "file" + std::to_string(number++);
        std::unique_ptr<NewFile> file = Written(name, "text");
        // One second is 1'000'000'000 FileTime units here: times 86400 * 365 it is 31,536,000
        // seconds after the epoch, which stat must report.
        NewFileTraits traits{c.bits, FileTime{1'000'000'000} * 86400 * 365, c.owner, std::nullopt};
        file->TakeOver(traits, FileSecurity{});
        ASSERT_EQ(file->Place(name, false), NewFile::Placement::Placed);
        struct stat info {};
        ASSERT_EQ(::stat(Path(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << name;
        EXPECT_EQ(info.st_mtim.tv_sec, 86400 * 365) << name;
    }
    // Root gives the file its source's owner; anyone else cannot, and such
    // a file must not stand for its source.
    std::unique_ptr<NewFile> file = Written("other", "text");
    // Without root, giving owner and group 4242 cannot succeed, so TakeOver must throw
    // SecurityNotKept and the test ends. As root, 04755 is checked after the owner change, so the
    // setuid bit must outlast it.
    if (me != 0) {
        EXPECT_THROW(file->TakeOver({04755, std::nullopt, 4242, 4242}, FileSecurity{}), SecurityNotKept);
        return;
    }
    file->TakeOver({04755, std::nullopt, 4242, 4242}, FileSecurity{});
    ASSERT_EQ(file->Place("other", false), NewFile::Placement::Placed);
    struct stat info {};
    ASSERT_EQ(::stat(Path("other").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4242u);
    EXPECT_EQ(info.st_gid, 4242u);
    EXPECT_EQ(info.st_mode & 07777, 04755u);
}
#endif

}  // namespace
}  // namespace ciphora
