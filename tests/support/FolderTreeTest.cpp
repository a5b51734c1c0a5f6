// Folders held open and reached again only from the folder above, checked
// to be what they were; new files named only where nothing stands.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/TestFiles.h"
#include "support/FileTree.h"
#include "support/Folder.h"

namespace ciphora {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Records what a walk meets, as "folder/name".
class Recorder : public TreeVisitor {
public:
    explicit Recorder(FolderTree& tree) : tree_(tree) {}
    bool Enter(FolderTree::Index parent, const std::string& name, const EntryInfo&) override {
        met.push_back(Relative(parent, name) + "/");
        if (onEnter) onEnter();
        return true;
    }

    std::function<void()> onEnter;
    void Visit(FolderTree::Index folder, const std::string& name, const EntryInfo& info) override {
        met.push_back(Relative(folder, name) + (info.kind == PathKind::Link      ? "@"
                                                : info.kind == PathKind::Missing ? " (gone)"
                                                                                 : ""));
        files.push_back({folder, name});
    }
    void Unreadable(FolderTree::Index folder, const RuntimeError&) override { unreadable.push_back(folder); }

    std::vector<std::string> met;
    std::vector<std::pair<FolderTree::Index, std::string>> files;
    std::vector<FolderTree::Index> unreadable;

private:
    std::string Relative(FolderTree::Index folder, const std::string& name) const {
        std::string path = tree_.Path(folder);
        path = path.substr(path.find("tree")) + "/" + name;
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
    FolderTree& tree_;
};

class FolderTreeTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return directory.File(name); }
    void Put(const std::string& name) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        WriteFile(fs::path(Path(name)), name);
    }
    TempDir directory;
};

TEST_F(FolderTreeTest, AWalkMeetsEverythingInNameOrderWithoutFollowingLinks) {
    for (const char* name : {"tree/b/2", "tree/a", "tree/b/1", "tree/c/deep/x", "elsewhere/secret"}) Put(name);
    std::vector<std::string> expected{"tree/a",  "tree/b/",      "tree/b/1",      "tree/b/2",
                                      "tree/c/", "tree/c/deep/", "tree/c/deep/x", "tree/link@"};
    // Where links cannot be made (wine), the walk meets none.
    std::error_code unmade;
    fs::create_directory_symlink(Path("elsewhere"), Path("tree/link"), unmade);
    if (unmade) expected.pop_back();
    FolderTree tree;
    Recorder recorder(tree);
    WalkTree(tree, tree.AddRoot(Path("tree")), recorder);
    EXPECT_EQ(recorder.met, expected);
    EXPECT_TRUE(recorder.unreadable.empty());
}

// What goes while its folder is walked is met as gone, not passed over.
TEST_F(FolderTreeTest, AnEntryGoneBetweenTheListingAndTheLookIsMetAsGone) {
    for (const char* name : {"tree/a/1", "tree/b"}) Put(name);
    FolderTree tree;
    Recorder recorder(tree);
    recorder.onEnter = [&] { fs::remove(Path("tree/b")); };
    WalkTree(tree, tree.AddRoot(Path("tree")), recorder);
    EXPECT_EQ(recorder.met, (std::vector<std::string>{"tree/a/", "tree/a/1", "tree/b (gone)"}));
}

#ifndef _WIN32
// A folder left and reached again must still be the one walked, under its
// name or the one it was renamed to in its folder;
// the folder held open while it is worked in stays that one, whatever name
// it is given meanwhile.
TEST_F(FolderTreeTest, AFolderSwappedForALinkIsNeverReachedAgain) {
    Put("tree/a/letter");
    Put("tree/sub/letter");
    Put("elsewhere/letter");
    FolderTree tree;
    Recorder recorder(tree);
    WalkTree(tree, tree.AddRoot(Path("tree")), recorder);
    ASSERT_EQ(recorder.files.size(), 2u);
    const FolderTree::Index a = recorder.files[0].first;
    const FolderTree::Index sub = recorder.files[1].first;

    const std::shared_ptr<const Folder> held = tree.Reach(sub);
    fs::rename(Path("tree/sub"), Path("tree/sub.old"));
    fs::create_directory_symlink(Path("elsewhere"), Path("tree/sub"));
    EXPECT_EQ(held->Identity(), tree.Reach(sub)->Identity()) << "held, it is the folder walked";
    tree.Reach(a);
    // Reached again, it is found under its new name, never through the link.
    EXPECT_EQ(tree.Reach(sub)->Identity(), held->Identity());
    EXPECT_EQ(tree.Path(sub), Path("tree/sub.old"));
    // Moved out of its folder, with a link or another folder of its old
    // name in its place, it is no more to be had.
    tree.Reach(a);
    fs::rename(Path("tree/sub.old"), Path("sub.away"));
    EXPECT_THROW(tree.Reach(sub), NameChanged);
    fs::remove(Path("tree/sub"));
    fs::create_directory(Path("tree/sub"));
    EXPECT_THROW(tree.Reach(sub), NameChanged);
    // Put back, it is the folder it was.
    fs::remove(Path("tree/sub"));
    fs::rename(Path("sub.away"), Path("tree/sub"));
    EXPECT_EQ(tree.Reach(sub)->Look("letter").kind, PathKind::File);
}

// Makes `depth` folders named `component`, one in the other, below `root`,
// with a file "letter" in every tenth; returns a descriptor of the deepest.
int MakeDeepFolders(const std::string& root, int depth, const std::string& component) {
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= depth && folder >= 0; ++level) {
        ::mkdirat(folder, component.c_str(), 0755);
        const int below = ::openat(folder, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = below;
        if (level % 10 == 0 && folder >= 0) {
            const int file = ::openat(folder, "letter", O_WRONLY | O_CREAT, 0644);
            static_cast<void>(::write(file, "deep", 4));
            ::close(file);
        }
    }
    return folder;
}

// Deeper than a path may be long, and deeper than the folders held open:
// climbing back goes through "..", checked like every step down.
// Whatever took a file's place since it was looked at, a link, another file
// or a socket (which opens to nothing), it has changed: never read.
TEST_F(FolderTreeTest, AFileSwappedForSomethingElseHasChanged) {
    Put("tree/letter");
    const Folder folder = Folder::Open(Path("tree"));
    const FileIdentity letter = folder.Look("letter").identity;
    // Held, the letter's identity is never given to another file.
    const int held = ::open(Path("tree/letter").c_str(), O_RDONLY);
    const std::function<void()> swaps[] = {
        [&] {
            fs::remove(Path("tree/letter"));
            fs::create_symlink(Path("elsewhere"), Path("tree/letter"));
        },
        // Made while the letter still stands, it cannot reuse its identity.
        [&] {
            Put("tree/other");
            fs::rename(Path("tree/other"), Path("tree/letter"));
        },
        [&] {
            fs::remove(Path("tree/letter"));
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = Path("tree/letter");
            ASSERT_LT(path.size(), sizeof address.sun_path);
            path.copy(address.sun_path, path.size());
            ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(listener);
        },
    };
    for (const auto& swap : swaps) {
        swap();
        EXPECT_THROW(folder.OpenFile("letter", letter), NameChanged);
    }
    ::close(held);
}

TEST_F(FolderTreeTest, ATreeDeeperThanAPathMayBeIsReachedUpAndDown) {
    fs::create_directory(Path("tree"));
    const int deepest = MakeDeepFolders(Path("tree"), 60, std::string(100, 'd'));  // 6,000 bytes of path
    ASSERT_GE(deepest, 0);
    ::close(deepest);
    FolderTree tree;
    Recorder recorder(tree);
    WalkTree(tree, tree.AddRoot(Path("tree")), recorder);
    ASSERT_EQ(recorder.files.size(), 6u);
    EXPECT_TRUE(recorder.unreadable.empty());
    EXPECT_GT(tree.Path(recorder.files[0].first).size(), 6000u) << "the deepest, met first";
    // Up to the shallowest, down to the deepest, and halfway up again.
    for (const std::size_t file : {5u, 0u, 2u}) {
        const auto& [folder, name] = recorder.files[file];
        EXPECT_EQ(tree.Reach(folder)->Look(name).kind, PathKind::File) << file;
    }
}
#endif

}  // namespace
}  // namespace ciphora
