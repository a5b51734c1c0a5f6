// A log is never written through a link, and what is no regular file under
// its name (a FIFO, a socket, a device) is refused without waiting on it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "common/TestFiles.h"
#include "support/LogFile.h"
#include "support/RuntimeError.h"
#include "support/SystemFile.h"

namespace ciphora {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kLinkRefused = "is a link; a log is never written through one";
constexpr const char* kNotRegular = "is not a regular file";

std::tm FirstOfJanuary() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mday = 1;
    return time;
}

// Why the log at `path` was refused; empty when it was opened.
std::string Refusal(const std::string& path) {
    try {
        LogFile::OpenRegular(path);
        return "";
    } catch (const RuntimeError& error) {
        return error.SystemText();
    }
}

class RegularLogOnly : public ::testing::Test {
protected:
    RegularLogOnly() { WriteFile(directory.Path() / "victim", "precious\n"); }
    std::string Path(const std::string& name) const { return directory.File(name); }
    void Link(const std::string& name, const std::string& to) const {
        std::filesystem::create_symlink(to, directory.Path() / name);
    }

    TempDir directory;
};

TEST_F(RegularLogOnly, ALinkIsRefusedWhereverItLeads) {
    std::filesystem::create_directory(directory.Path() / "folder");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* to;
    };
    const Case cases[] = {
        {"to-file", "victim"},   {"to-absolute-file", nullptr}, {"dangling", "not-there"},
        {"to-folder", "folder"}, {"to-fifo", "fifo"},           {"to-link", "to-file"},
    };
    for (const Case& c : cases) {
        Link(c.name, c.to != nullptr ? c.to : Path("victim"));
        EXPECT_EQ(Refusal(Path(c.name)), kLinkRefused) << c.name;
        try {
            SystemFile::OpenRegularForAppending(Path(c.name));
            ADD_FAILURE() << c.name << " was opened";
        } catch (const NotRegularFile& refused) {
            EXPECT_TRUE(refused.IsLink()) << c.name;
            EXPECT_EQ(refused.Number(), kPathFileAccessError) << c.name;
        }
        EXPECT_TRUE(std::filesystem::is_symlink(Path(c.name))) << c.name;
    }
    EXPECT_EQ(ReadFile(Path("victim")), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(Path("not-there"))) << "a dangling link's end is not created";
}

// The legacy log goes on following links, as it always did.
TEST_F(RegularLogOnly, TheLegacyOpenStillFollowsALink) {
    Link("to-file", "victim");
    LogFile::Open(Path("to-file")).Append("entry", FirstOfJanuary());
    EXPECT_EQ(ReadFile(Path("victim")), "precious\n\"entry 01.01.2026 00:00:00\"\r\n");
}

TEST_F(RegularLogOnly, AFifoWithoutAReaderIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::future<std::string> refusal = std::async(std::launch::async, [&] { return Refusal(Path("fifo")); });
    if (refusal.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waits for a reader";
        // Lets the waiting writer go, so that the test ends.
        const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
        refusal.wait();
        ::close(reader);
    }
    EXPECT_EQ(refusal.get(), kNotRegular);
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
}

// With a reader at the other end, the open itself would succeed: the look
// at what was opened refuses it, and the reader gets nothing.
TEST_F(RegularLogOnly, AFifoWithAReaderGetsNothing) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Refusal(Path("fifo")), kNotRegular);
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the writer is gone and wrote nothing";
    ::close(reader);
}

TEST_F(RegularLogOnly, SocketsAndDevicesAreRefusedAsNoRegularFiles) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(Refusal(socketPath), kNotRegular);
    ::close(listener);

    if (::geteuid() != 0) GTEST_SKIP() << "only root may make device nodes";
    ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(Refusal(Path("null")), kNotRegular);
    EXPECT_TRUE(std::filesystem::is_character_file(Path("null")));
}

TEST_F(RegularLogOnly, ARegularFileWithARefusedLinkBesideItIsWritten) {
    Link("to-file", "victim");
    EXPECT_EQ(Refusal(Path("to-file")), kLinkRefused);
    LogFile::OpenRegular(Path("victim")).Append("entry", FirstOfJanuary());
    EXPECT_EQ(ReadFile(Path("victim")), "precious\n\"entry 01.01.2026 00:00:00\"\r\n");
}

// Created as every log was: with the mode new files get; and, once opened,
// written as any file is, at its end and waiting for the disk.
TEST_F(RegularLogOnly, ANewLogHasTheModeNewFilesGetAndBlockingAppends) {
    const mode_t mask = ::umask(027);
    const SystemFile log = SystemFile::OpenRegularForAppending(Path("new.log"));
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(Path("new.log").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const int flags = ::fcntl(static_cast<int>(log.NativeHandle()), F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    EXPECT_EQ(flags & O_APPEND, O_APPEND);
    EXPECT_EQ(flags & O_ACCMODE, O_WRONLY);
}

}  // namespace
}  // namespace ciphora
