/*
 * Tests AtomicFileWriter, which writes into a hidden temporary file in the target's folder and
 * puts it in the target's place only at Commit. The checks cover several cases: the target stays
 * as it was until Commit; a writer dropped without Commit leaves no change and no leftover; a
 * replaced file keeps its permissions, owner and group; a new file gets the mode asked for.
 * Failures surface as WriteFailure carrying kDiskFull, kPathNotFound or kPermissionDenied.
 * Leftover temporary names are removed unless still held, and long names stay within the limit.
 * Counting directory entries shows no temporary file remains.
 */
#include <gtest/gtest.h>

#include "common/SystemTestSupport.h"
#include "common/TestFiles.h"
#include "support/AtomicFileWriter.h"
#include "support/RuntimeError.h"
#include "support/TemporaryNames.h"
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace ciphora {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::Utf8Text;
using testing::WriteFile;

std::size_t EntriesIn(const TempDir& dir) {
    // Counts hidden entries too, unlike VisibleFiles, so a temporary file left behind pushes the
    // count above the expected one.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

std::vector<std::string> VisibleFiles(const TempDir& dir) { return testing::VisibleFiles(Utf8Text(dir.Path())); }

TEST(AtomicFileWriter, CommitReplacesTheTargetWhole) {
    TempDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "old");
    {
        AtomicFileWriter writer(target);
        writer.Write("new ");
        // Bytes already written do not reach the target before Commit.
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_EQ(VisibleFiles(dir), std::vector<std::string>{"out.txt"}) << "the temporary file is hidden";
        writer.Write("contents");
        writer.Commit();
    }
    EXPECT_EQ(ReadFile(target), "new contents");
    EXPECT_EQ(VisibleFiles(dir), std::vector<std::string>{"out.txt"}) << "the new file is an ordinary one";
    EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST(AtomicFileWriter, ANewTargetAppearsOnlyAtCommit) {
    TempDir dir;
    const std::string target = dir.File("new.txt");
    {
        AtomicFileWriter writer(target);
        writer.Write("first contents");
        // A target that did not exist stays invisible until Commit.
        EXPECT_TRUE(VisibleFiles(dir).empty());
        writer.Commit();
    }
    EXPECT_EQ(ReadFile(target), "first contents");
    EXPECT_EQ(VisibleFiles(dir), std::vector<std::string>{"new.txt"});
    EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST(AtomicFileWriter, AReplacedFileKeepsItsPermissions) {
    SKIP_ON_WINDOWS("Windows files carry no permission bits; the replacement keeps the target's security");
    TempDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "old");
    const auto kept =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read;
    // 0640 differs from the usual 0644, so a file that only got a fresh default mode would fail
    // the check.
    std::filesystem::permissions(target, kept);
    AtomicFileWriter writer(target);
    writer.Write("new");
    writer.Commit();
    EXPECT_EQ(std::filesystem::status(target).permissions(), kept);
}

#ifndef _WIN32
TEST(AtomicFileWriter, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may write another user's file and give it back";
    TempDir dir;
    const std::string target = dir.File("theirs.txt");
    WriteFile(target, "old");
    // Gives the target another owner and group, which the writer, running as root, must carry over
    // to the replacement.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    AtomicFileWriter writer(target);
    writer.Write("new");
    writer.Commit();
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

TEST(AtomicFileWriter, ANewFileGetsTheModeAskedForOrTheDefaultOne) {
    TempDir dir;
    // Mask 022 clears no bit of 0600 or 0640, so asked modes arrive as they are; the old mask is
    // restored after the loop.
    const mode_t mask = ::umask(022);
    for (const auto& [asked, expected] : {std::pair<std::optional<unsigned>, unsigned>{0600u, 0600u},
                                          std::pair<std::optional<unsigned>, unsigned>{0640u, 0640u},
                                          std::pair<std::optional<unsigned>, unsigned>{std::nullopt, 0644u}}) {
        // to_string of the octal mode gives its decimal value, so the names are "new-384",
        // "new-416" and "new-420-default".
        const std::string target = dir.File("new-" + std::to_string(expected) + (asked ? "" : "-default"));
        AtomicFileWriter writer(target, NewFileTraits{asked, std::nullopt, std::nullopt, std::nullopt});
        writer.Write("text");
        writer.Commit();
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask 07777 drops the file-type bits from st_mode and keeps the permission, setuid,
        // setgid and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, expected) << target;
    }
    ::umask(mask);
}
#endif

TEST(AtomicFileWriter, WithoutCommitNothingChangesAndNothingIsLeft) {
    TempDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "old");
    {
        AtomicFileWriter writer(target);
        writer.Write("partial");
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST(AtomicFileWriter, AFailingWriteKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process limit on the size of the files a process writes";
#else
    TempDir dir;
    const std::string target = dir.File("out.txt");
    WriteFile(target, "old");
    // The target may be read and written by all but run by none, and the folder is open to all, so
    // an unprivileged run can make its temporary file there.
    std::filesystem::permissions(target, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                                             ~std::filesystem::perms::group_exec &
                                             ~std::filesystem::perms::others_exec);
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    // The lambda's result becomes outcome: 0 when everything succeeded, 1 for kDiskFull, 2 for any
    // other failure number.
    const int outcome = testing::RunUnprivileged([&] {
        static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));  // the write fails instead of ending the child
        const rlimit limit{1000, 1000};
        // With a limit of 1000 bytes, writing 5000 fails, and it must be reported as kDiskFull.
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            AtomicFileWriter writer(target);
            writer.Write(std::string(5000, 'x'));
            writer.Commit();
            return 0;
        } catch (const WriteFailure& failure) {
            return failure.Number() == kDiskFull ? 1 : 2;
        }
    });
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(EntriesIn(dir), 1u);
#endif
}

TEST(AtomicFileWriter, MissingDirectoryIsPathNotFound) {
    TempDir dir;
    try {
        // The folder "missing" does not exist, so the constructor throws before any write.
        AtomicFileWriter writer(dir.File("missing/out.txt"));
        FAIL() << "no failure";
    } catch (const WriteFailure& failure) {
        EXPECT_EQ(failure.Number(), kPathNotFound);
    }
}

TEST(AtomicFileWriter, LeftoversAreRemovedUnlessTheirWriterStillHoldsThem) {
    TempDir dir;
    const std::string target = dir.File("out.txt");
    // dead and alive carry the writer's own temporary-name form for this target; the look-alike
    // only resembles it.
    const std::string dead = NewTemporaryName("out.txt");
    const std::string alive = NewTemporaryName("out.txt");
    // Someone else's file, of the form of a temporary name only.
    const std::string lookalike = ".out.txt.ciphora-0123456789abcdef";
    // The leftover of other.txt belongs to another target and must survive as well.
    for (const std::string& name : {dead, alive, NewTemporaryName("other.txt"), lookalike})
        WriteFile(dir.Path() / name, "left by a run");
    {
        // Keeps alive held as if its writer were still at work for as long as this scope lasts.
        const testing::HeldAsWriting writing(dir.File(alive));
        AtomicFileWriter writer(target);
        writer.Write("new");
        writer.Commit();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / dead));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / alive)) << "its writer still held it";
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / lookalike)) << "no temporary file of ours";
    EXPECT_EQ(EntriesIn(dir), 4u) << "the target, the live one, another target's and the look-alike";
    EXPECT_EQ(ReadFile(target), "new");
}

// Temporary names never pass the system's limit of 255 bytes for a name,
// however long the target's name is.
TEST(AtomicFileWriter, TargetsWithNamesUpToTheLimitAreWritten) {
    TempDir dir;
    // At 255 bytes the target's name alone fills the limit, so the temporary name must be
    // shortened from it.
    for (const std::size_t length : {std::size_t{1}, std::size_t{229}, std::size_t{240}, std::size_t{255}}) {
        const std::string name(length, 'n');
        AtomicFileWriter writer(dir.File(name));
        writer.Write(name);
        writer.Commit();
        EXPECT_EQ(ReadFile(dir.Path() / name), name) << length;
    }
    EXPECT_EQ(EntriesIn(dir), 4u);
    // A name is cut before a character that would not fit whole.
    EXPECT_EQ(TemporaryPrefix(std::string(228, 'n') + "\xc3\xa9tail"), "." + std::string(228, 'n') + ".ciphora-");
}

}  // namespace
}  // namespace ciphora

namespace ciphora {
namespace {

TEST(AtomicFileWriter, AFileThatMayNotBeWrittenIsNotReplaced) {
    testing::TempDir dir;
    const std::string target = dir.File("out.txt");
    testing::WriteFile(target, "protected");
    // Read-only for everyone, and the folder is open to all, so the target's own permission is
    // what refuses the unprivileged run.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    const int outcome = testing::RunUnprivileged([&] {
        try {
            // The refusal must come when the writer is made, before any write.
            AtomicFileWriter writer(target);
            return 0;
        } catch (const WriteFailure& failure) {
            return failure.Number() == kPermissionDenied ? 1 : 2;
        }
    });
    // Root may write any file; everybody else is refused.
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(testing::ReadFile(target), "protected");
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

}  // namespace
}  // namespace ciphora
