// Many files in place, run by root over folders that other users own parts
// of: nothing is followed, nothing is handed out, nothing is half done.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/BatchProgram.h"
#include "common/KeyedCipher.h"

namespace ciphora {
namespace {

namespace fs = std::filesystem;
using testing::BatchProgram;
using testing::Enciphered;
using testing::Outcome;
using testing::RunOptions;

constexpr const char* kKey = testing::kTestKey;
constexpr uid_t kOtherUser = 65534;  // nobody
// Long enough for its decipherment to be judged sure.
const std::string kLongLetter(
    "Dear neighbour, the keys of the cellar are with the caretaker again; the boxes on the left are ours, the "
    "ones on the right are yours, and the bicycle in between belongs to nobody we know. Yours, Ann\n");

#define ROOT_ONLY() \
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away"

class InPlaceSafety : public ::testing::Test {
protected:
    InPlaceSafety() { program.WritePrivate("key", std::string(kKey) + "\n"); }

    std::string Path(const std::string& name) const { return program.Path(name); }
    void Put(const std::string& name, const std::string& text) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        program.Write(name, text);
    }
    Outcome Run(const std::string& action, std::vector<std::string> arguments, const RunOptions& options = {}) const {
        arguments.insert(arguments.begin(), {action, "-i", "-k", Path("key")});
        return program.Run(arguments, options);
    }
    struct stat StatOf(const std::string& name) const {
        struct stat info {};
        ::lstat(Path(name).c_str(), &info);
        return info;
    }

    BatchProgram program;
};

TEST_F(InPlaceSafety, AsRootEveryNewFileIsItsSourcesOwnersWithItsBits) {
    ROOT_ONLY();
    Put("tree/user/id", "a program that would run as its owner\n");
    ASSERT_EQ(::chown(Path("tree/user/id").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(Path("tree/user/id").c_str(), 04755), 0);
    ASSERT_EQ(Run("-e", {"-r", Path("tree")}).status, 0);
    const struct stat enciphered = StatOf("tree/user/id.cph");
    EXPECT_EQ(enciphered.st_uid, kOtherUser);
    EXPECT_EQ(enciphered.st_gid, kOtherUser);
    EXPECT_EQ(enciphered.st_mode & 07777, 04755u);

    ASSERT_EQ(Run("-d", {"-r", Path("tree")}).status, 0);
    const struct stat deciphered = StatOf("tree/user/id");
    EXPECT_EQ(deciphered.st_uid, kOtherUser) << "never root's: its set-user-ID bit is its owner's";
    EXPECT_EQ(deciphered.st_mode & 07777, 04755u);
}

// Whoever cannot give a result its source's owner and group leaves the
// source as it is: another owner or group would read what it kept from them,
// or run it with rights that were not meant for them.
TEST_F(InPlaceSafety, AResultThatCannotKeepItsOwnerOrGroupIsNotNamed) {
    ROOT_ONLY();
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t bits;
    };
    const Case cases[] = {
        {"another owner's program", 4242, 4242, 06755},
        {"a group nobody is not in", kOtherUser, 4242, 0640},
    };
    Put("tree/keep", "");
    ASSERT_EQ(::chown(Path("tree").c_str(), kOtherUser, kOtherUser), 0);
    RunOptions nobody;
    nobody.unprivileged = true;
    nobody.environment = {{"CIPHORA_KEY", kKey}};
    for (const Case& c : cases) {
        Put(std::string("tree/") + c.name, "a file of its own\n");
        ASSERT_EQ(::chown(Path(std::string("tree/") + c.name).c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(Path(std::string("tree/") + c.name).c_str(), c.bits), 0);
        const Outcome outcome = program.Run({"-e", "-i", Path(std::string("tree/") + c.name)}, nobody);
        EXPECT_EQ(outcome.status, 73) << c.name;
        EXPECT_NE(outcome.errors.find("not done: its result cannot be given its owner and group"), std::string::npos)
            << outcome.errors;
        EXPECT_EQ(program.Read(std::string("tree/") + c.name), "a file of its own\n") << c.name;
        EXPECT_EQ(StatOf(std::string("tree/") + c.name).st_mode & 07777, c.bits) << c.name;
        EXPECT_FALSE(program.Exists(std::string("tree/") + c.name + ".cph")) << c.name;
    }
}

// A folder whose set-group-ID bit gives new files its own group: the result
// takes its source's group back.
TEST_F(InPlaceSafety, ASetGroupIdFolderGivesItsGroupNothing) {
    ROOT_ONLY();
    Put("tree/secret", "root's secret\n");
    ASSERT_EQ(::chown(Path("tree").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(Path("tree").c_str(), 02775), 0);
    ASSERT_EQ(::chmod(Path("tree/secret").c_str(), 0640), 0);
    ASSERT_EQ(Run("-e", {Path("tree/secret")}).status, 0);
    EXPECT_EQ(StatOf("tree/secret.cph").st_gid, 0u);
    EXPECT_EQ(StatOf("tree/secret.cph").st_mode & 07777, 0640u);
}

TEST_F(InPlaceSafety, APlantedTargetLinkIsNeverWrittenThrough) {
    Put("tree/a.txt", "the user's letter\n");
    Put("victim", "root's file\n");
    fs::create_symlink(Path("victim"), Path("tree/a.txt.cph"));
    // Not promised to -f: a link is no file to replace.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"-f"}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back(Path("tree/a.txt"));
        const Outcome outcome = Run("-e", arguments);
        EXPECT_EQ(outcome.status, 73);
        EXPECT_EQ(outcome.errors, "ciphora: " + Path("tree/a.txt.cph") + ": is not a regular file; not replaced\n");
    }
    EXPECT_EQ(program.Read("victim"), "root's file\n");
    EXPECT_TRUE(fs::is_symlink(Path("tree/a.txt.cph")));
    EXPECT_EQ(program.Read("tree/a.txt"), "the user's letter\n");
}

// A target holding the very cipher text of its source passes for a
// result that a run cut short left, but only when it is owned as that
// result would be: another user's copy never makes root remove a source.
TEST_F(InPlaceSafety, AnotherUsersTargetNeverPassesForAResultLeftBehind) {
    ROOT_ONLY();
    const std::string letter = "root's letter\n";
    Put("sticky/a.txt", letter);
    Put("sticky/a.txt.cph", Enciphered(letter));
    ASSERT_EQ(::chown(Path("sticky/a.txt.cph").c_str(), kOtherUser, kOtherUser), 0);
    const Outcome outcome = Run("-e", {Path("sticky/a.txt")});
    EXPECT_EQ(outcome.status, 73);
    EXPECT_EQ(outcome.errors, "ciphora: " + Path("sticky/a.txt.cph") + ": exists; -f replaces it\n");
    EXPECT_EQ(program.Read("sticky/a.txt"), letter);

    ASSERT_EQ(::chown(Path("sticky/a.txt.cph").c_str(), 0, 0), 0);
    EXPECT_EQ(Run("-e", {Path("sticky/a.txt")}).status, 0);
    EXPECT_FALSE(fs::exists(Path("sticky/a.txt")));
}

// The name is the result's fault, not the source's: said of the result,
// and the status of an output not written.
TEST_F(InPlaceSafety, AResultNameTooLongIsTheOutputsFailure) {
    const std::string name = "tree/" + std::string(252, 'n') + ".tx";
    Put(name, "a letter\n");
    const Outcome outcome = Run("-e", {Path(name)});
    EXPECT_EQ(outcome.status, 73);
    EXPECT_EQ(outcome.errors.rfind("ciphora: " + Path(name) + ".cph: ", 0), 0u) << outcome.errors;
    EXPECT_EQ(program.Read(name), "a letter\n");
}

TEST_F(InPlaceSafety, ALinkGivenByNameIsFollowedOnlyWithForce) {
    Put("tree/a.txt", "letter\n");
    Put("tree/sub/b.txt", "another\n");
    fs::create_symlink(Path("tree/a.txt"), Path("link.txt"));
    fs::create_directory_symlink(Path("tree/sub"), Path("linked"));
    const Outcome refused = Run("-e", {"-r", Path("link.txt"), Path("linked")});
    EXPECT_EQ(refused.status, 65);
    EXPECT_EQ(refused.errors, "ciphora: " + Path("link.txt") + ": is a link; -f follows it\nciphora: " +
                                  Path("linked") + ": is a link; -f follows it\n");
    // Written with a separator or "." after it, a link is still one.
    for (const std::string& typed : {Path("linked") + "/", Path("linked") + "/.", Path("linked") + "/./"}) {
        const Outcome outcome = Run("-e", {"-r", typed});
        EXPECT_EQ(outcome.status, 65) << typed;
        EXPECT_EQ(outcome.errors, "ciphora: " + Path("linked") + ": is a link; -f follows it\n");
    }
    EXPECT_EQ(program.Read("tree/a.txt"), "letter\n");
    EXPECT_EQ(program.Read("tree/sub/b.txt"), "another\n");

    const Outcome forced = Run("-e", {"-r", "-f", Path("link.txt"), Path("linked")});
    EXPECT_EQ(forced.status, 0) << forced.errors;
    EXPECT_EQ(program.Read("tree/a.txt.cph"), Enciphered("letter\n")) << "the file it names, where it lies";
    EXPECT_EQ(program.Read("tree/sub/b.txt.cph"), Enciphered("another\n"));
    EXPECT_FALSE(program.Exists("tree/a.txt"));
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
}

// A user swaps a subfolder of the tree for a link to another folder while
// the run goes on: the other folder's files are never touched.
TEST_F(InPlaceSafety, AFolderSwappedForALinkMidRunIsNeverFollowed) {
    const std::string letter(20000, 'x');
    for (int i = 0; i < 300; ++i) Put("tree/a/" + std::to_string(i), letter);
    for (int i = 0; i < 50; ++i) Put("tree/sub/" + std::to_string(i), letter);
    for (int i = 0; i < 50; ++i) Put("elsewhere/" + std::to_string(i), "root's file");
    std::atomic<bool> running{true};
    std::thread swapper([&] {
        while (running) {
            std::error_code ignored;
            fs::rename(Path("tree/sub"), Path("tree/sub.old"), ignored);
            fs::create_directory_symlink(Path("elsewhere"), Path("tree/sub"), ignored);
            std::this_thread::yield();
            fs::remove(Path("tree/sub"), ignored);
            fs::rename(Path("tree/sub.old"), Path("tree/sub"), ignored);
        }
    });
    const Outcome outcome = Run("-e", {"-r", Path("tree")});
    running = false;
    swapper.join();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(program.Read("elsewhere/" + std::to_string(i)), "root's file") << i;
        EXPECT_FALSE(program.Exists("elsewhere/" + std::to_string(i) + ".cph")) << i;
    }
    if (outcome.errors.find("changed while the run went on") != std::string::npos) {
        EXPECT_NE(outcome.status, 0) << "what was not done is said and fails the run";
    }
}

// Makes `depth` folders named `component`, one in the other, below `root`,
// with the file "letter" holding `text` in the deepest; false on failure.
bool MakeDeepTree(const std::string& root, int depth, const std::string& component, const std::string& text) {
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && folder >= 0; ++level) {
        ::mkdirat(folder, component.c_str(), 0755);
        const int below = ::openat(folder, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = below;
    }
    if (folder < 0) return false;
    const int file = ::openat(folder, "letter", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = file >= 0 && ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(file);
    ::close(folder);
    return written;
}

// The names and contents of the files in the deepest folder.
std::map<std::string, std::string> DeepestFiles(const std::string& root, int depth, const std::string& component) {
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && folder >= 0; ++level) {
        const int below = ::openat(folder, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = below;
    }
    std::map<std::string, std::string> files;
    for (const char* name : {"letter", "letter.cph"}) {
        const int file = ::openat(folder, name, O_RDONLY);
        if (file < 0) continue;
        std::string text(1 << 16, '\0');
        const ssize_t got = ::read(file, text.data(), text.size());
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        files[name] = text;
        ::close(file);
    }
    ::close(folder);
    return files;
}

TEST_F(InPlaceSafety, ATreeDeeperThanAPathMayBeIsDoneWhole) {
    // Long enough for its decipherment to be judged sure.
    const std::string kDeepLetter =
        "deep down, below forty-five folders of long names, where no single path reaches, a letter waits to be "
        "enciphered and deciphered again by a walk that goes from folder to folder, and never by a path.\n";
    const std::string component(120, 'd');
    const int depth = 45;  // 5,400 bytes of path
    fs::create_directory(Path("tree"));
    ASSERT_TRUE(MakeDeepTree(Path("tree"), depth, component, kDeepLetter));
    const Outcome enciphered = Run("-e", {"-r", Path("tree")});
    EXPECT_EQ(enciphered.status, 0) << enciphered.errors.substr(0, 300);
    EXPECT_EQ(DeepestFiles(Path("tree"), depth, component),
              (std::map<std::string, std::string>{{"letter.cph", Enciphered(kDeepLetter)}}));
    const Outcome deciphered = Run("-d", {"-r", Path("tree")});
    EXPECT_EQ(deciphered.status, 0) << deciphered.errors.substr(0, 300);
    EXPECT_EQ(DeepestFiles(Path("tree"), depth, component),
              (std::map<std::string, std::string>{{"letter", kDeepLetter}}));
}

TEST_F(InPlaceSafety, WithXTheWalkStaysOnItsFileSystem) {
    ROOT_ONLY();
    Put("tree/a.txt", "here\n");
    fs::create_directory(Path("tree/mounted"));
    if (::mount("ciphora-test", Path("tree/mounted").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no file system can be mounted here";
    Put("tree/mounted/b.txt", "there\n");
    const Outcome staying = Run("-e", {"-r", "-x", Path("tree")});
    EXPECT_EQ(staying.status, 0) << staying.errors;
    EXPECT_EQ(staying.errors, "ciphora: " + Path("tree/mounted") + ": is on another file system; skipped\n");
    EXPECT_TRUE(program.Exists("tree/a.txt.cph"));
    EXPECT_EQ(program.Read("tree/mounted/b.txt"), "there\n");
    EXPECT_EQ(Run("-e", {"-r", Path("tree")}).status, 0);
    EXPECT_TRUE(program.Exists("tree/mounted/b.txt.cph")) << "without -x, it is walked";
    // Checking walks the same way, and says so the same way.
    const Outcome checked = program.Run({"-t", "-r", "-x", Path("tree")});
    EXPECT_EQ(checked.status, 0) << checked.errors;
    EXPECT_EQ(checked.errors, "ciphora: " + Path("tree/mounted") + ": is on another file system; skipped\n");
    EXPECT_EQ(checked.output.find("b.txt.cph"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("a.txt.cph: sound cipher text"), std::string::npos) << checked.output;
    ::umount(Path("tree/mounted").c_str());
}

// An access control list as the system stores it: the owner's, the owning
// group's and others' entries, named users' and the mask.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
constexpr std::uint16_t kOwnerEntry = 0x01, kUserEntry = 0x02, kGroupEntry = 0x04, kMaskEntry = 0x10,
                        kOthersEntry = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

std::string StoredAcl(const std::vector<AclEntry>& entries) {
    std::string stored("\x02\0\0\0", 4);
    for (const AclEntry& entry : entries) stored.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    return stored;
}

// The attribute `name` of the file at `path`; nothing when it has none.
std::optional<std::string> Attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// A named user may read and write it, its own group nothing: ls shows 0660,
// where the group's bits are the mask.
TEST_F(InPlaceSafety, AResultKeepsItsSourcesAccessListAndAttributes) {
    Put("tree/shared", kLongLetter);
    const std::string acl = StoredAcl({{kOwnerEntry, 6, kNoId},
                                       {kUserEntry, 6, 4242},
                                       {kGroupEntry, 0, kNoId},
                                       {kMaskEntry, 6, kNoId},
                                       {kOthersEntry, 0, kNoId}});
    if (::setxattr(Path("tree/shared").c_str(), kAccessAcl, acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(Path("tree/shared").c_str(), "user.origin", "letters", 7, 0) != 0)
        GTEST_SKIP() << "no access lists or attributes on this file system";
    for (const auto& [action, name] : {std::pair{"-e", "tree/shared.cph"}, std::pair{"-d", "tree/shared"}}) {
        const Outcome outcome = Run(action, {"-r", Path("tree")});
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(Attribute(Path(name), kAccessAcl), acl) << name;
        EXPECT_EQ(Attribute(Path(name), "user.origin"), "letters") << name;
        EXPECT_EQ(StatOf(name).st_mode & 07777, 0660u) << name;
    }
    EXPECT_EQ(program.Read("tree/shared"), kLongLetter);
}

// A folder's owner names themselves in its default list: root's file made
// there would let them read it. A result has no list its source did not have.
TEST_F(InPlaceSafety, AFoldersDefaultListGivesAResultNothing) {
    ROOT_ONLY();
    Put("tree/secret", kLongLetter);
    ASSERT_EQ(::chmod(Path("tree/secret").c_str(), 0640), 0);
    ASSERT_EQ(::chown(Path("tree").c_str(), kOtherUser, kOtherUser), 0);
    const std::string inherited = StoredAcl({{kOwnerEntry, 7, kNoId},
                                             {kUserEntry, 7, kOtherUser},
                                             {kGroupEntry, 7, kNoId},
                                             {kMaskEntry, 7, kNoId},
                                             {kOthersEntry, 0, kNoId}});
    if (::setxattr(Path("tree").c_str(), kDefaultAcl, inherited.data(), inherited.size(), 0) != 0)
        GTEST_SKIP() << "no access lists on this file system";
    for (const auto& [action, name] : {std::pair{"-e", "tree/secret.cph"}, std::pair{"-d", "tree/secret"}}) {
        const Outcome outcome = Run(action, {"-r", Path("tree")});
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(Attribute(Path(name), kAccessAcl), std::nullopt) << name;
        EXPECT_EQ(StatOf(name).st_mode & 07777, 0640u) << name;
    }
}

// The log that --log names may be made by the run itself, in the tree it
// walks: it is passed over, never enciphered, and a name cannot start a line
// of its own in it.
TEST_F(InPlaceSafety, TheLogIsNeverTakenByTheRunThatWritesIt) {
    Put("tree/a", kLongLetter);
    Put("tree/z", kLongLetter);
    fs::create_symlink(Path("tree/a"), Path("tree/b\rlink"));
    const Outcome outcome = Run("-e", {"-r", "--log", Path("tree/run.log"), Path("tree")});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(program.Exists("tree/a.cph"));
    EXPECT_TRUE(program.Exists("tree/z.cph"));
    EXPECT_FALSE(program.Exists("tree/run.log.cph"));
    const std::string log = program.Read("tree/run.log");
    EXPECT_NE(log.find("b\\rlink: is a link; skipped"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), std::count(log.begin(), log.end(), '\n')) << log;
}

}  // namespace
}  // namespace ciphora
