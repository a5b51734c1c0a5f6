/*
 * Tests that large files split across workers give the same cipher text and plain text as the
 * single-threaded string operations. The deviation cases also check that a file holding irregular
 * text is deciphered exactly as the string operation would do it, logs included. Each deciphering
 * case runs as a file and then as a string, with the log cleared after each run so the two can be
 * compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/KeyedCipher.h"
#include "legacy/common/TestPlatform.h"
#include "legacy/engine/clsEncrypt.h"

namespace ciphora {
namespace {

using testing::RandomBytes;
using testing::ReadFile;
using testing::TestPlatform;
using testing::WriteFile;

// Files large enough to be split across the workers.
constexpr std::size_t kLarge = 12u << 20;

class ParallelFilesTest : public ::testing::Test {
protected:
    ParallelFilesTest() { cipher.KKey(testing::kTestKey); }

    std::string Path(const std::string& name) const { return platform.directory.File(name); }

    // Deciphers `text` as a file and as a string; both results and both logs
    // must be the same.
    void ExpectDecipheredAsString(const std::string& text) {
        WriteFile(Path("output.txt"), text);
        ASSERT_EQ(cipher.DeEncryptFile(Path("output.txt"), Path("input.txt")), kFileDone);
        const std::string fileLog = platform.Log();
        // The log is removed so that the string run starts from an empty log and its text can be
        // compared with the file run's.
        std::filesystem::remove(Path("VbAppErrorLog.txt"));
        EXPECT_EQ(ReadFile(Path("input.txt")), cipher.DeEncryptString(text));
        EXPECT_EQ(fileLog, platform.Log());
        std::filesystem::remove(Path("VbAppErrorLog.txt"));
    }

    TestPlatform platform;
    clsEncrypt cipher;
};

TEST_F(ParallelFilesTest, LargeFilesGiveTheSingleThreadResult) {
    const std::string plain = RandomBytes(kLarge + 7, 1);
    WriteFile(Path("input.txt"), plain);
    ASSERT_EQ(cipher.EncryptFile(Path("input.txt"), Path("output.txt")), kFileDone);
    const std::string cipherText = ReadFile(Path("output.txt"));
    ASSERT_EQ(cipherText, cipher.EncryptString(plain));
    ASSERT_EQ(cipher.DeEncryptFile(Path("output.txt"), Path("back.txt")), kFileDone);
    EXPECT_EQ(ReadFile(Path("back.txt")), plain);
    EXPECT_EQ(platform.Log(), "");
}

TEST_F(ParallelFilesTest, ADeviationInTheMiddleIsReadDigitByDigitFromThere) {
    const std::string canonical = cipher.EncryptString(RandomBytes(kLarge / 3, 2));
    // The split point is rounded down to a multiple of 62, the length of a full line (sixty digits
    // plus CRLF), so the inserted or replaced text lands at a line start.
    const std::size_t middle = canonical.size() / 2 / 62 * 62;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"short line", canonical.substr(0, middle) + "123\r\n" + canonical.substr(middle)},
        {"code above 255", canonical.substr(0, middle) + "777" + canonical.substr(middle + 3)},
        {"reduced codes in two blocks", std::string(canonical).replace(70, 3, "256").replace(middle + 62, 3, "999")},
        {"stray digits at the end", canonical + "42"},
        {"a code above 255 in the last block only", std::string(canonical).replace(canonical.size() - 40, 3, "300")},
        {"a short last line in the last block only", canonical.substr(0, canonical.size() - 8) + "\r\n"},
        {"no line breaks",
         [&] {
             // The first 9 MiB of cipher text with all line breaks removed, which leaves one
             // unbroken run of digits.
             std::string text = canonical.substr(0, 9u << 20);
             std::erase(text, '\r');
             std::erase(text, '\n');
             return text;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecipheredAsString(c.text);
    }
}

}  // namespace
}  // namespace ciphora
