/*
 * Checks that RichTextBox in rtfText mode loads and saves a file byte for byte, with no change to
 * line ends or high bytes. It also checks that a failed load or save throws RuntimeError, and that
 * each kind of bad path carries its own error number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "common/TestFiles.h"
#include "legacy/runtime/RichTextBox.h"
#include "support/RuntimeError.h"

namespace ciphora {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(RichTextBox, LoadsAndSavesByteForByte) {
    TempDir dir;
    // Twelve bytes, given by length so the embedded NUL counts: a NUL, CR LF, a lone CR, a lone LF
    // and two bytes above 127, each of which must come back unchanged.
    const std::string bytes("a\0b\r\nc\rd\n\xff\x80 ", 12);
    WriteFile(dir.Path() / "in", bytes);
    RichTextBox box;
    box.LoadFile(dir.File("in"), rtfText);
    EXPECT_EQ(box.Text(), bytes);
    box.Text(box.Text() + "!");
    box.SaveFile(dir.File("out"), rtfText);
    EXPECT_EQ(ReadFile(dir.Path() / "out"), bytes + "!");
}

TEST(RichTextBox, FailuresCarryTheirErrorNumbers) {
    TempDir dir;
    RichTextBox box;
    const std::pair<std::string, std::int32_t> loads[] = {{dir.File("missing"), kFileNotFound},
                                                          {dir.File("nodir/x"), kPathNotFound},
                                                          {dir.File(""), kPathFileAccessError}};
    for (const auto& [path, number] : loads) {
        try {
            box.LoadFile(path, rtfText);
            ADD_FAILURE() << path;
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.Number(), number) << path;
        }
    }
    EXPECT_THROW(box.SaveFile(dir.File("nodir/x"), rtfText), RuntimeError);
    EXPECT_THROW(box.LoadFile(dir.File("missing"), rtfRTF), RuntimeError);
}

}  // namespace
}  // namespace ciphora
