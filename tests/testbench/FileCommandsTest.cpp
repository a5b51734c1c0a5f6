/*
 * Tests of the file commands on the bench window, whose application directory and drive root are
 * temporary folders. Each test writes input files, clicks a button, and compares the files written
 * with a clsEncrypt keyed with the form's test key, then checks that the window settled again.
 */
#include "BenchFixture.h"

namespace ciphora {
namespace {

using testing::BenchTest;
using testing::ReadFile;
using testing::WriteFile;

class FileCommandsTest : public BenchTest {
protected:
    // Command11 and Command12 read and write d/dorn/output.txt under the drive root, so the folder
    // is made before any test runs.
    FileCommandsTest() {
        std::filesystem::create_directories(drives.Path() / "d" / "dorn");
        // Keyed as the form is, so its EncryptString gives exactly the bytes the form should
        // write.
        cipher.KKey(Form1::kTestKey);
    }
    clsEncrypt cipher;
};

TEST_F(FileCommandsTest, EncryptFileWritesToTheFixedOutput) {
    WriteFile(AppPath("plain.txt"), "plain text\r\n");
    // The blanks around the path show that the name is trimmed of blanks before the file is
    // opened.
    form.RichTextBox1->SetText("  " + AppPath("plain.txt") + "  ");
    Click(form.Command11);
    // "0" in the text area reports success, and "1" a failure, as the test below shows.
    EXPECT_EQ(form.RichTextBox1->Text(), "0");
    EXPECT_EQ(ReadFile(DrivePath("d/dorn/output.txt")), cipher.EncryptString("plain text\r\n"));
    // Text2 shows the input length: "plain text" is 10 bytes and CRLF adds 2, giving 12.
    EXPECT_EQ(form.Text2->text(), "12");
    ExpectSettled();
}

TEST_F(FileCommandsTest, EncryptFileThenDeEncryptFileInPlace) {
    WriteFile(DrivePath("d/dorn/output.txt"), "short ASCII text");
    // With an empty text area, Command11 takes d/dorn/output.txt as its input and overwrites it in
    // place. Command12 then turns it back.
    form.RichTextBox1->SetText("");
    Click(form.Command11);
    EXPECT_EQ(ReadFile(DrivePath("d/dorn/output.txt")), cipher.EncryptString("short ASCII text"));
    form.RichTextBox1->SetText("");
    Click(form.Command12);
    EXPECT_EQ(form.RichTextBox1->Text(), "0");
    EXPECT_EQ(ReadFile(DrivePath("d/dorn/output.txt")), "short ASCII text");
    ExpectSettled();
}

TEST_F(FileCommandsTest, EncryptFileShowsTheResultOfAFailure) {
    form.RichTextBox1->SetText(AppPath("missing.txt"));
    Click(form.Command11);
    EXPECT_EQ(form.RichTextBox1->Text(), "1");
    // Exactly one log line is expected, naming the path as typed.
    EXPECT_EQ(platform.LogMessages(),
              std::vector<std::string>{"input file does not exist!: " + AppPath("missing.txt")});
}

TEST_F(FileCommandsTest, EncFileAndDeEncFileUseTheApplicationDirectory) {
    WriteFile(AppPath("input.txt"), "enc file");
    // Command18 takes no name from the text area: it reads input.txt and writes output.txt in the
    // application directory, and it leaves Text2 empty.
    Click(form.Command18);
    EXPECT_EQ(ReadFile(AppPath("output.txt")), cipher.EncryptString("enc file"));
    EXPECT_EQ(form.Text2->text(), "");
    ExpectSettled();

    std::filesystem::create_directory(AppPath("output"));
    std::filesystem::create_directory(AppPath("input"));
    WriteFile(AppPath("output/output"), cipher.EncryptString("deenc file"));
    // Command19 reads output/output and writes input/input, both inside folders that must already
    // exist.
    Click(form.Command19);
    EXPECT_EQ(ReadFile(AppPath("input/input")), "deenc file");
    ExpectSettled();
}

TEST_F(FileCommandsTest, Command20AppendsAtMost7870Bytes) {
    std::filesystem::create_directory(AppPath("output"));
    std::filesystem::create_directory(AppPath("input"));
    struct Case {
        std::size_t inputSize;
        int clicks;
        std::size_t appended;
    };
    // The first case appends a 7870-byte prefix of 10000 bytes. The second appends nothing from an
    // empty input. The third clicks twice and appends all 5 bytes each time, so 5+10 bytes result.
    const Case cases[] = {{10000, 1, 7870}, {0, 1, 0}, {5, 2, 10}};
    for (const Case& c : cases) {
        const std::string input = testing::RandomBytes(c.inputSize, 2);
        WriteFile(AppPath("input/input"), input);
        WriteFile(AppPath("output/output"), "start");
        for (int i = 0; i < c.clicks; ++i) Click(form.Command20);
        std::string expected = "start";
        for (int i = 0; i < c.clicks; ++i) expected += input.substr(0, 7870);
        EXPECT_EQ(ReadFile(AppPath("output/output")), expected) << c.inputSize;
        // This checks the case table itself: the expected file is "start" (5 bytes) plus the
        // appended count.
        EXPECT_EQ(expected.size(), 5 + c.appended);
        ExpectSettled();
    }
}

TEST_F(FileCommandsTest, Command20WithoutItsFoldersWritesNothing) {
    // Without the output and input folders, the click creates no output folder and leaves Text2
    // empty.
    Click(form.Command20);
    EXPECT_FALSE(std::filesystem::exists(AppPath("output")));
    EXPECT_EQ(form.Text2->text(), "");
    ExpectSettled();
}

}  // namespace
}  // namespace ciphora
