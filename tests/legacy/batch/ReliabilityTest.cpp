/*
 * Checks the batch program outside a normal run: runs killed at random moments, a folder or log it
 * cannot write, cipher texts it did not produce, an input that grows while it is read, and a
 * stream large enough to show flat memory use. Expected cipher and plain texts come from the
 * cipher class run in this process. Afterwards the program's folder is inspected for the right
 * contents and for leftover temporary files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "common/BatchProgram.h"
#include "common/SystemTestSupport.h"
#include "legacy/common/LegacyCipher.h"
#include "legacy/common/TestPlatform.h"
#include "legacy/engine/clsEncrypt.h"

namespace ciphora {
namespace {

using testing::BatchProgram;
using testing::Outcome;
using testing::RandomBytes;
using testing::RunOptions;

constexpr const char* kKey = testing::kTestKey;
using testing::EncryptedString;
const std::string kEnc = std::string("ENC") + kKey;
const std::string kDenc = std::string("DENC") + kKey;

// Temporary files are recognised by ".ciphora-" anywhere in the name.
bool LeavesTemporaries(const BatchProgram& program) {
    for (const std::string& name : program.Entries())
        if (name.find(".ciphora-") != std::string::npos) return true;
    return false;
}

// Kills runs at random moments: the target is always either what it was or
// the whole new text, and a later run leaves no temporary file behind.
void KillAtRandom(const BatchProgram& program, const std::string& command, const std::string& target,
                  const std::string& previous, const std::string& complete) {
    program.Write(target, previous);
    const auto started = std::chrono::steady_clock::now();
    // An uninterrupted run first gives the range of kill delays and confirms the complete result.
    ASSERT_EQ(program.Run({command}).status, 0);
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_EQ(program.Read(target), complete);

    // A fixed seed repeats the same kill moments every time the test runs.
    std::mt19937 random(7);
    int interrupted = 0;
    for (int attempt = 0; attempt < 25; ++attempt) {
        program.Write(target, previous);
        RunOptions options;
        // Delays range from 0 to the full run time in microseconds. The +1 keeps the modulus above
        // zero when the run took under a microsecond.
        options.killAfter = std::chrono::microseconds(random() % (full.count() + 1));
        const Outcome outcome = program.Run({command}, options);
        // Runs that finish before the kill are still valid, but at least one run must actually be
        // killed, or no interruption was tested.
        interrupted += outcome.status == testing::kKilledStatus;
        const std::string now = program.Read(target);
        // Killed or not, the target must hold exactly the old text or exactly the new one.
        ASSERT_TRUE(now == previous || now == complete) << "attempt " << attempt << ": " << now.size() << " bytes";
    }
    EXPECT_GT(interrupted, 0);
    // A last full run must succeed after all the kills and leave no temporaries behind.
    program.Write(target, previous);
    ASSERT_EQ(program.Run({command}).status, 0);
    EXPECT_EQ(program.Read(target), complete);
    EXPECT_FALSE(LeavesTemporaries(program));
}

TEST(Reliability, KilledRunsNeverLeaveAHalfWrittenFile) {
    const BatchProgram program;
    // 16 MiB of random plain text, with its cipher text worked out in this process.
    const std::string plain = RandomBytes(16u << 20, 5);
    const std::string cipherText = EncryptedString(plain);
    program.Write("input.txt", plain);
    KillAtRandom(program, kEnc, "output.txt", "previous cipher text", cipherText);
    // Deciphering reads output.txt and writes input.txt, so the cipher text goes back in place
    // before the second series.
    program.Write("output.txt", cipherText);
    KillAtRandom(program, kDenc, "input.txt", "previous plain text", plain);
}

TEST(Reliability, AnUnwritableDirectoryKeepsTheOldOutput) {
    SKIP_ON_WINDOWS(
        "a folder refuses new files on Windows only through its access control list, which wine does not "
        "enforce; the read-only output case covers the refusal");
    const BatchProgram program;
    program.Write("input.txt", "plain text");
    program.Write("output.txt", "old contents");
    // The folder keeps read and search access but loses write access for everyone, so no new file
    // can be made in it, neither a temporary file nor the log.
    std::filesystem::permissions(program.Directory(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    RunOptions options;
    options.unprivileged = true;
    const Outcome outcome = program.Run({kEnc}, options);
    // Full permissions return before the checks, so later reads and cleanup can work.
    std::filesystem::permissions(program.Directory(), std::filesystem::perms::all);
    EXPECT_EQ(outcome.status, 73);
    EXPECT_EQ(program.Read("output.txt"), "old contents");
    // The log cannot be written there either: the message is on standard
    // error, followed by the beep of the lost entry.
    EXPECT_EQ(outcome.errors, "Error saving file from RichTextBox: " + program.Path("output.txt") + "\n\a");
    // Neither a log file nor a temporary file appears.
    EXPECT_EQ(program.Entries(),
              (std::vector<std::string>{testing::BatchProgram::kExecutableName, "input.txt", "output.txt"}));
}

TEST(Reliability, ALogThatCannotBeOpenedCostsABeepAndNothingElse) {
    const BatchProgram program;
    // A directory with the log file's name makes opening the log fail.
    std::filesystem::create_directory(program.Path("VbAppErrorLog.txt"));
    const Outcome refused = program.Run({"ENC"});
    EXPECT_EQ(refused.status, 64);
    // With no log, the message goes to standard error, followed by the BEL character.
    EXPECT_EQ(refused.errors, "Incorrect Key - should be in the form of ENC123456789012345 - 15 digits in length\n\a");

    program.Write("input.txt", "text");
    // A run that needs no log entry is unaffected by the broken log.
    const Outcome done = program.Run({kEnc});
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(program.Read("output.txt"), EncryptedString("text"));
}

TEST(Reliability, HostileCipherTextsEndInTheirDescribedResult) {
    struct Case {
        const char* name;
        std::string text;
        int status;
    };
    std::string randomBytes = RandomBytes(1u << 20, 9);
    // About 60 MiB of digits with no line break, and 10 MiB of CR LF pairs with no code between
    // them.
    std::string digits;
    for (int i = 0; i < (20 << 20); ++i) digits += "123";
    std::string lineBreaks;
    for (int i = 0; i < (5 << 20); ++i) lineBreaks += "\r\n";
    const Case cases[] = {
        {"random bytes", randomBytes, 0},
        {"one gigantic line of digits", digits, 0},
        {"only line breaks, no code", lineBreaks, 65},
        {"empty", "", 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchProgram program;
        program.Write("output.txt", c.text);
        RunOptions measured;
        measured.measureMemory = true;
        const Outcome outcome = program.Run({kDenc}, measured);
        ASSERT_EQ(outcome.status, c.status);
        // Refused cipher texts give 65 and create no input.txt.
        if (c.status != 0) {
            EXPECT_FALSE(program.Exists("input.txt"));
            continue;
        }
        // The same text deciphered in this process, under its own TestPlatform folder, gives the
        // expected plain text, and that run's log entries must equal the program's.
        testing::TestPlatform inProcess;
        clsEncrypt cipher;
        cipher.KKey(kKey);
        EXPECT_EQ(program.Read("input.txt"), cipher.DeEncryptString(c.text));
        EXPECT_EQ(program.LogMessages(), inProcess.LogMessages());
#if !defined(CIPHORA_SANITIZED) && !defined(CIPHORA_EMULATED)
        // Memory is checked only when the run reports a peak, and not under sanitizers or an
        // emulator. 64 * 1024 KiB is 64 MiB.
        if (outcome.peakKiB) {
            EXPECT_LT(*outcome.peakKiB, 64 * 1024);
        }
#endif
    }
}

TEST(Reliability, AFileThatChangesWhileItIsReadIsUnreadable) {
    const BatchProgram program;
    std::string text;
    // 2 << 20 lines, each of 20 three-digit codes plus CR LF, make 62 bytes a line and about 124
    // MiB in all.
    for (int i = 0; i < (2 << 20); ++i) text += "100101102103104105106107108109110111112113114115116117118119\r\n";
    program.Write("output.txt", text);
    std::atomic<bool> running = true;
    // Appends a code and a line break every 200 microseconds while the program runs, so the file
    // changes under the reader.
    std::thread grower([&] {
        std::ofstream file(program.Path("output.txt"), std::ios::binary | std::ios::app);
        while (running) {
            file.write("123\r\n", 5).flush();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const Outcome outcome = program.Run({kDenc});
    // The writer stops and is joined before the checks.
    running = false;
    grower.join();
    // A changing input is refused with 65 and logged, and no input.txt is made.
    EXPECT_EQ(outcome.status, 65);
    EXPECT_EQ(program.LogMessages().back(), "Error loading file to RichTextBox: " + program.Path("output.txt"));
    EXPECT_FALSE(program.Exists("input.txt"));
}

TEST(Reliability, ALargeFileOfNulBytesStreamsInFlatMemory) {
    // In memory where the system has such a folder, to spare the disk 4 GiB.
    const BatchProgram program(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "");
    {
        std::ofstream file(program.Path("input.txt"), std::ios::binary);
        const std::string block(1u << 20, '\0');
        // Writes kLargeStreamMiB blocks of 1 MiB of NUL bytes. The scope closes the file before
        // the run.
        for (std::size_t i = 0; i < testing::kLargeStreamMiB; ++i) file << block;
    }
    RunOptions measured;
    measured.measureMemory = true;
    const Outcome enciphered = program.Run({kEnc}, measured);
    ASSERT_EQ(enciphered.status, 0);
    const std::uint64_t size = std::uint64_t{testing::kLargeStreamMiB} << 20;
    // Same size rule as the round trip: at 1024 MiB, 3 221 225 472 characters plus two for each of
    // 53 687 092 lines give 3 328 599 656.
    EXPECT_EQ(std::filesystem::file_size(program.Path("output.txt")), 3 * size + 2 * ((size + 19) / 20));
    std::filesystem::remove(program.Path("input.txt"));
    const Outcome deciphered = program.Run({kDenc}, measured);
    ASSERT_EQ(deciphered.status, 0);
    EXPECT_EQ(std::filesystem::file_size(program.Path("input.txt")), size);
    std::ifstream back(program.Path("input.txt"), std::ios::binary);
    back.seekg(static_cast<std::streamoff>(size / 2));
    // The sample starts as 'x', so a short read from the middle shows up as a mismatch.
    std::string sample(4096, 'x');
    back.read(sample.data(), static_cast<std::streamsize>(sample.size()));
    EXPECT_EQ(sample, std::string(4096, '\0'));
#if !defined(CIPHORA_SANITIZED) && !defined(CIPHORA_EMULATED)
    // Peak memory must stay under 32 MiB in both directions.
    if (enciphered.peakKiB && deciphered.peakKiB) {
        EXPECT_LT(*enciphered.peakKiB, 32 * 1024);
        EXPECT_LT(*deciphered.peakKiB, 32 * 1024);
    }
#endif
}

}  // namespace
}  // namespace ciphora
