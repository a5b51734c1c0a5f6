// Names and messages as they are shown: one line, nothing a terminal acts on.

#include <gtest/gtest.h>

#include <string>

#include "text/Text.h"

namespace ciphora {
namespace {

TEST(OneLine, EscapesControlsAndLeavesTheRest) {
    struct Case {
        const char* what;
        std::string message;
        std::string line;
    };
    const Case cases[] = {
        {"plain", "cannot open a.txt: No such file or directory", "cannot open a.txt: No such file or directory"},
        {"line breaks", "a\r\nforged entry\n", "a\\r\\nforged entry\\n"},
        {"a tab", "a\tb", "a\\tb"},
        {"other controls", std::string("nul\0bel\aesc\x1b[2J", 15), "nul\\x00bel\\x07esc\\x1b[2J"},
        {"delete", "a\x7f", "a\\x7f"},
        {"double quotes stay", "say \"hi\"", "say \"hi\""},
        {"backslashes stay", "C:\\dir\\n", "C:\\dir\\n"},
        {"a C1 control in UTF-8",
         "csi\xc2\x9b"
         "2J",
         "csi\\xc2\\x9b2J"},
        {"the first and last C1", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
        {"letters past them stay", "\xc2\xa0\xc3\xbc \xce\xba \xe2\x82\xac \xf0\x9f\x94\x91",
         "\xc2\xa0\xc3\xbc \xce\xba \xe2\x82\xac \xf0\x9f\x94\x91"},
        {"a lone 8-bit control", "raw\x9b", "raw\\x9b"},
        {"a cut sequence", "cut\xe2\x82", "cut\\xe2\\x82"},
        {"an overlong line feed", "\xc0\x8a", "\\xc0\\x8a"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OneLine(c.message), c.line) << c.what;
}

TEST(ShownName, EscapesQuotesBesideWhatOneLineEscapes) {
    EXPECT_EQ(ShownName("a \"b\"\r\n\xc2\x85"), "a \\\"b\\\"\\r\\n\\xc2\\x85");
    EXPECT_EQ(OneLine("a \"b\"\r\n\xc2\x85"), "a \"b\"\\r\\n\\xc2\\x85");
}

// A message that quotes a name already shown comes out as it went in: each
// byte, each pair of bytes, and every leading byte followed by every other.
TEST(OneLine, LeavesWhatShownNameMadeAsItIs) {
    std::string names[256 + 256];
    for (int byte = 0; byte < 256; ++byte) {
        names[byte] = std::string(1, static_cast<char>(byte)) + "x";
        names[256 + byte] = std::string("\xc2") + static_cast<char>(byte) + "\xe2\x82" + static_cast<char>(byte);
    }
    for (const std::string& name : names) {
        const std::string shown = ShownName(name);
        EXPECT_EQ(OneLine("cannot open " + shown + ": denied"), "cannot open " + shown + ": denied") << shown;
        for (const char c : shown) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << shown;
        }
    }
}

// Whatever two bytes a message holds, its line is UTF-8 through and
// through, with no control character of either range.
TEST(OneLine, NeverLeavesALineBreakOrAControl) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string message{static_cast<char>(first), static_cast<char>(second)};
            const std::string line = OneLine(message);
            for (std::size_t i = 0; i < line.size();) {
                const std::size_t length = Utf8SequenceLength(std::string_view(line).substr(i));
                ASSERT_GT(length, 0u) << first << " " << second;
                const auto lead = static_cast<unsigned char>(line[i]);
                if (length == 1) {
                    ASSERT_TRUE(lead >= 0x20 && lead != 0x7F) << first << " " << second;
                }
                if (lead == 0xC2) {
                    ASSERT_GE(static_cast<unsigned char>(line[i + 1]), 0xA0) << first << " " << second;
                }
                i += length;
            }
        }
    }
}

}  // namespace
}  // namespace ciphora
