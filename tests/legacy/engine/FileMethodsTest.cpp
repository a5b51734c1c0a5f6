/*
 * Tests that EncryptFile and DeEncryptFile give byte for byte what the string operations give,
 * including when input and output are the same path. Each failure returns its own result code,
 * leaves the output and the rate untouched, logs one message and leaves no extra file behind.
 * Other cases cover deciphering text that holds no code, inputs or outputs that cannot be opened,
 * figures based on file length, and event-pump yields. The fixture holds one platform and one
 * keyed cipher, and Path builds file names inside the platform's temporary directory.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/KeyedCipher.h"
#include "legacy/common/TestPlatform.h"
#include "legacy/engine/clsEncrypt.h"

namespace ciphora {
namespace {

using testing::RandomBytes;
using testing::ReadFile;
using testing::TestPlatform;
using testing::WriteFile;

using testing::kTestKey;

// The platform member is declared before the cipher, so it is constructed first and already in
// place when the cipher is built.
class FileMethodsTest : public ::testing::Test {
protected:
    FileMethodsTest() { cipher.KKey(kTestKey); }

    std::string Path(const std::string& name) const { return platform.directory.File(name); }

    TestPlatform platform;
    clsEncrypt cipher;
};

TEST_F(FileMethodsTest, FilesGiveWhatTheStringOperationsGive) {
    // Sizes around the streaming blocks as well as the small ones.
    for (std::size_t size : {1u, 20u, 21u, 62001u, (1u << 20) - 1, (1u << 20) + 21, (3u << 20) + 5}) {
        const std::string plain = RandomBytes(size, static_cast<unsigned>(size));
        WriteFile(Path("input.txt"), plain);
        ASSERT_EQ(cipher.EncryptFile(Path("input.txt"), Path("output.txt")), kFileDone);
        const std::string cipherText = ReadFile(Path("output.txt"));
        // After enciphering, StringLen is the plain file size.
        EXPECT_EQ(cipher.StringLen(), static_cast<std::int32_t>(size));
        ASSERT_EQ(cipherText, cipher.EncryptString(plain)) << size;

        ASSERT_EQ(cipher.DeEncryptFile(Path("output.txt"), Path("back.txt")), kFileDone);
        // After deciphering, StringLen is the cipher text size divided by three, as with the
        // string operation.
        EXPECT_EQ(cipher.StringLen(), static_cast<std::int32_t>(cipherText.size() / 3));
        ASSERT_EQ(ReadFile(Path("back.txt")), plain) << size;
    }
    EXPECT_EQ(platform.Log(), "");
}

TEST_F(FileMethodsTest, DecipheringAnyTextMatchesTheStringOperation) {
    const std::string texts[] = {"123", "9999990003001", "1 2 3 4 5 6 7 8 9 0", RandomBytes(70000, 5) + "77"};
    for (const std::string& text : texts) {
        WriteFile(Path("output.txt"), text);
        // Each run gets a fresh TestPlatform, so the log written by the file run and the one
        // written by the string run are read from separate directories and compared whole.
        TestPlatform fileRun;
        ASSERT_EQ(cipher.DeEncryptFile(Path("output.txt"), Path("input.txt")), kFileDone);
        const std::string fileLog = ReadFile(fileRun.directory.Path() / "VbAppErrorLog.txt");
        TestPlatform stringRun;
        EXPECT_EQ(ReadFile(Path("input.txt")), cipher.DeEncryptString(text));
        EXPECT_EQ(fileLog, ReadFile(stringRun.directory.Path() / "VbAppErrorLog.txt"));
    }
}

TEST_F(FileMethodsTest, SamePathIsReplacedInPlace) {
    const std::string plain = "in place\r\n";
    WriteFile(Path("data.txt"), plain);
    // With input and output on one path, the file is replaced by its cipher text, and deciphering
    // then restores it in place.
    ASSERT_EQ(cipher.EncryptFile(Path("data.txt"), Path("data.txt")), kFileDone);
    EXPECT_EQ(ReadFile(Path("data.txt")), cipher.EncryptString(plain));
    ASSERT_EQ(cipher.DeEncryptFile(Path("data.txt"), Path("data.txt")), kFileDone);
    EXPECT_EQ(ReadFile(Path("data.txt")), plain);
}

TEST_F(FileMethodsTest, FailuresKeepTheOutputAndLogTheirMessage) {
    struct Case {
        const char* name;
        std::optional<std::string> input;
        const char* key;
        std::int32_t result;
        std::string logged;  // followed by the input path where it names one
        bool namesInput;
    };
    // An empty file counts as blank, just like one with only spaces. In the last case the key's
    // fifth group is 256, which is out of range, and the message names group 5.
    const Case cases[] = {
        {"missing input", std::nullopt, kTestKey, kInputMissing, "input file does not exist!: ", true},
        {"blanks only", "     ", kTestKey, kInputBlank, "Error loading file to RichTextBox: ", true},
        {"empty file", "", kTestKey, kInputBlank, "Error loading file to RichTextBox: ", true},
        {"short key", "text", "11703220900418", kKeyRefused, "No Key Provided!", false},
        {"key out of range", "text", "117032209004256", kKeyRefused, "Key 5 outside Range!", false},
    };
    for (const Case& c : cases) {
        for (bool encipher : {true, false}) {
            TestPlatform local;
            const std::string in = local.directory.File("input.txt");
            const std::string out = local.directory.File("output.txt");
            if (c.input) WriteFile(in, *c.input);
            WriteFile(out, "previous");
            clsEncrypt object;
            object.KKey(c.key);
            object.SecsPerMeg(12);
            const std::int32_t result = encipher ? object.EncryptFile(in, out) : object.DeEncryptFile(in, out);
            EXPECT_EQ(result, c.result) << c.name;
            // Each failure leaves the old output text in place and keeps the rate at the 12 set
            // before.
            EXPECT_EQ(ReadFile(out), "previous") << c.name;
            EXPECT_EQ(object.SecsPerMeg(), 12) << c.name;
            EXPECT_EQ(local.LogMessages(), (std::vector<std::string>{c.logged + (c.namesInput ? in : "")})) << c.name;
            const auto entries = std::distance(std::filesystem::directory_iterator(local.directory.Path()), {});
            // The directory holds the input (when one was written), the output and the log, so no
            // temporary file is left behind.
            EXPECT_EQ(entries, c.input ? 3 : 2) << c.name << ": input, output and log only";
        }
    }
}

// Deciphering a text that holds no code would leave an empty plain text in
// place of the output; it is refused as the blank input is.
TEST_F(FileMethodsTest, DecipheringATextWithoutACodeIsRefusedLikeABlankOne) {
    for (const std::string text : {"12", "abc", "\r\n", "Dear Bob,\n", "x7"}) {
        TestPlatform local;
        WriteFile(Path("output.txt"), text);
        WriteFile(Path("input.txt"), "previous");
        EXPECT_EQ(cipher.DeEncryptFile(Path("output.txt"), Path("input.txt")), kInputBlank) << text;
        EXPECT_EQ(ReadFile(Path("input.txt")), "previous") << text;
        EXPECT_EQ(local.LogMessages(),
                  (std::vector<std::string>{"Error loading file to RichTextBox: " + Path("output.txt")}));
    }
}

TEST_F(FileMethodsTest, LineBreaksAndTabsAloneAreNotBlank) {
    // Unlike the all-space input above, line breaks, tabs, and spaces mixed with a line feed are
    // enciphered normally.
    for (const std::string text : {"\r\n\r\n", "\t", " \n "}) {
        WriteFile(Path("input.txt"), text);
        EXPECT_EQ(cipher.EncryptFile(Path("input.txt"), Path("output.txt")), kFileDone);
        EXPECT_EQ(ReadFile(Path("output.txt")), cipher.EncryptString(text));
    }
}

TEST_F(FileMethodsTest, AnInputThatCannotBeReadIsALoadFailure) {
    // A directory at the input path cannot be read, so it is reported as a load failure and no
    // output file is created.
    std::filesystem::create_directory(Path("input.txt"));
    EXPECT_EQ(cipher.EncryptFile(Path("input.txt"), Path("output.txt")), kInputBlank);
    EXPECT_FALSE(std::filesystem::exists(Path("output.txt")));
    EXPECT_EQ(platform.LogMessages().back(), "Error loading file to RichTextBox: " + Path("input.txt"));
}

TEST_F(FileMethodsTest, AnOutputThatCannotBeWrittenIsASaveFailure) {
    WriteFile(Path("input.txt"), "text");
    // Both a missing parent directory and a directory at the output path give kOutputNotSaved.
    // Each is logged with its own path.
    EXPECT_EQ(cipher.EncryptFile(Path("input.txt"), Path("nodir/output.txt")), kOutputNotSaved);
    std::filesystem::create_directory(Path("output.txt"));
    EXPECT_EQ(cipher.EncryptFile(Path("input.txt"), Path("output.txt")), kOutputNotSaved);
    EXPECT_EQ(platform.LogMessages(),
              (std::vector<std::string>{"Error saving file from RichTextBox: " + Path("nodir/output.txt"),
                                        "Error saving file from RichTextBox: " + Path("output.txt")}));
    // Three entries remain: the input, the output.txt directory and the log.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform.directory.Path()), {}), 3);
}

TEST_F(FileMethodsTest, FiguresFollowTheFileLength) {
    WriteFile(Path("input.txt"), std::string(1000, 'a'));
    // 0.5 s over 1000 characters gives Sseconds 0 and a rate of 0.5 × 1,000,000 / 1000 = 500.
    platform.monotonicReadings = {0.0, 0.5};
    ASSERT_EQ(cipher.EncryptFile(Path("input.txt"), Path("output.txt")), kFileDone);
    EXPECT_EQ(cipher.StringLen(), 1000);
    EXPECT_EQ(cipher.Sseconds(), 0);
    EXPECT_EQ(cipher.SecsPerMeg(), 500);
}

TEST_F(FileMethodsTest, EncipheringYieldsLikeTheStringOperation) {
    WriteFile(Path("input.txt"), std::string(40020, 'a'));
    ASSERT_EQ(cipher.EncryptFile(Path("input.txt"), Path("output.txt")), kFileDone);
    // The string run of 40020 bytes yields (40020 - 20020) / 20000 + 1 = 2 times, so the file run
    // is expected to yield 8 times.
    const int fileYields = platform.eventPasses;
    platform.eventPasses = 0;
    cipher.EncryptString(std::string(40020, 'a'));
    EXPECT_EQ(fileYields - 3 * 2, platform.eventPasses);  // the two probes yield three times each
}

}  // namespace
}  // namespace ciphora
