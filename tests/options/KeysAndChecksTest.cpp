// The options form's help with keys and with checking cipher text: keys made
// for the user, key files others can read, a test mode, a wrong key noticed,
// and cipher text that an editor or a shell re-encoded.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/BatchProgram.h"
#include "common/KeyedCipher.h"
#include "common/SampleTexts.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace ciphora {
namespace {

using testing::BatchProgram;
using testing::Enciphered;
using testing::Outcome;
using testing::RunOptions;

constexpr const char* kKey = testing::kTestKey;
// CR LF line ends are part of the text, so deciphered output compared byte for byte must keep
// them. Its 30 bytes give the "30 code(s)" in the test-mode reports below.
const std::string kLetter = "Dear Bob,\r\nall is well here.\r\n";

// Prefixes the FF FE little-endian byte-order mark and follows each byte with a zero byte. This is
// right only for ASCII input, where each char is one 16-bit unit. For example, "12" becomes FF FE
// '1' 00 '2' 00.
std::string Utf16LittleEndian(const std::string& ascii) {
    std::string units = "\xff\xfe";
    for (const char c : ascii) units += std::string{c, '\0'};
    return units;
}

// Each test starts with a private key file "key" holding kKey and a line break, and with
// letter.cph holding kLetter enciphered under the test key.
class KeysAndChecks : public ::testing::Test {
protected:
    KeysAndChecks() {
        program.WritePrivate("key", std::string(kKey) + "\n");
        program.Write("letter.cph", Enciphered(kLetter));
    }
    BatchProgram program;
};

TEST_F(KeysAndChecks, NewKeysAreFifteenRandomDigitsInAFileOfTheirOwn) {
    std::set<std::string> keys;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "new" + std::to_string(i);
        const Outcome outcome = program.Run({"--new-key", program.Path(name)});
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(outcome.output + outcome.errors, "");
        const std::string key = program.Read(name);
        // Fifteen digits plus '\n' make 16 bytes, with no CR even where text files usually get
        // one.
        ASSERT_EQ(key.size(), 16u) << key;
        EXPECT_EQ(key.back(), '\n');
        // Group g spans digits 3g to 3g+2, and each must read from 1 to 255, so no group is 000.
        for (std::size_t group = 0; group < 5; ++group) {
            const int value = std::stoi(key.substr(3 * group, 3));
            EXPECT_TRUE(value >= 1 && value <= 255) << key;
        }
        keys.insert(key);
        // The new key enciphers.
        const Outcome used = program.Run({"-e", "-k", program.Path(name), program.Path("letter.cph")});
        EXPECT_EQ(used.status, 0) << used.errors;
#ifndef _WIN32
        // Masking with 07777 drops the file-type bits of st_mode, leaving permission and special
        // bits that must equal owner read-write only.
        struct stat status {};
        ASSERT_EQ(::stat(program.Path(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
#endif
    }
    // A set collapses duplicates, so fewer than four entries means two runs drew the same key.
    EXPECT_EQ(keys.size(), 4u) << "a key came twice";

    const Outcome printed = program.Run({"--new-key", "-"});
    EXPECT_EQ(printed.status, 0);
    // Printed with "-", the key goes to standard output. Where that output ends lines with CR LF,
    // the expected size grows from 16 to 17.
    EXPECT_EQ(printed.output.size(), 16u + (printed.output.ends_with("\r\n") ? 1 : 0)) << printed.output;

    // An existing file is never replaced.
    const Outcome refused = program.Run({"--new-key", program.Path("key")});
    // Status 73 is returned for an existing target, and the following line shows the old key file
    // left as it was.
    EXPECT_EQ(refused.status, 73);
    EXPECT_NE(refused.errors.find("ciphora: cannot write the new key " + program.Path("key") + ": "), std::string::npos)
        << refused.errors;
    EXPECT_EQ(program.Read("key"), std::string(kKey) + "\n");
    // A second operand after --new-key is a usage error, 64.
    EXPECT_EQ(program.Run({"--new-key", program.Path("new0"), "input"}).status, 64);
}

#ifndef _WIN32
TEST_F(KeysAndChecks, AKeyFileOthersCanReadIsWarnedAboutEvenWhenQuiet) {
    // Each mode opens the key to a different reader, and the warning names exactly those readers.
    // The inner loop shows that -q does not silence this warning.
    const std::pair<unsigned, const char*> modes[] = {
        {0640u, "its group"}, {0604u, "others"}, {0644u, "its group and others"}};
    for (const auto& [mode, who] : modes) {
        ::chmod(program.Path("key").c_str(), mode);
        for (const std::string quiet : {"", "-q"}) {
            std::vector<std::string> arguments{"-e", "-k", program.Path("key"), program.Path("letter.cph")};
            if (!quiet.empty()) arguments.push_back(quiet);
            const Outcome outcome = program.Run(arguments);
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.errors, "ciphora: warning: the key file " + program.Path("key") + " can be read by " +
                                          who + "; chmod 600 " + program.Path("key") + "\n");
        }
    }
    ::chmod(program.Path("key").c_str(), 0400);
    EXPECT_EQ(program.Run({"-e", "-k", program.Path("key"), program.Path("letter.cph")}).errors, "");
}
#endif

TEST_F(KeysAndChecks, AWrongKeyIsNoticedAndTheTextWrittenAllTheSame) {
    // This key deciphers letter.cph to bytes that are not text. The run still succeeds and writes
    // output of the letter's size, with only a warning, which -q suppresses.
    program.WritePrivate("wrong", "001002003004005\n");
    const Outcome warned = program.Run({"-d", "-k", program.Path("wrong"), program.Path("letter.cph")});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.errors, "ciphora: warning: the deciphered text does not look like text; the key may be wrong\n");
    EXPECT_EQ(warned.output.size(), kLetter.size());
    const Outcome quiet = program.Run({"-d", "-q", "-k", program.Path("wrong"), program.Path("letter.cph")});
    EXPECT_EQ(quiet.errors, "");
    // Text with line breaks and tabs, and text in other scripts, is text.
    for (const std::string& text : {std::string("a\tb\r\n\fc\r\n"), std::string("Grüße, Καλημέρα, こんにちは\n")}) {
        program.Write("other.cph", Enciphered(text));
        EXPECT_EQ(program.Run({"-d", "-k", program.Path("key"), program.Path("other.cph")}).errors, "") << text;
    }
}

// A first key group typed wrong shifts every byte by the same amount, which
// keeps letters letters: the shift is told in every form, and in place the
// cipher text stays until the right key deciphers it.
TEST_F(KeysAndChecks, AWrongFirstGroupIsToldWithHowFarItIsOff) {
    const std::string letter = testing::kEnglishLetter;
    program.Write("long.cph", Enciphered(letter));
    const std::string words = "the first group looks off by 1";
    // 116 against the right 117 gives the "off by 1" that every form below reports.
    program.WritePrivate("typo", "116032209004188\n");  // 117 is right

    const Outcome warned = program.Run({"-d", "-k", program.Path("typo"), program.Path("long.cph")});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.errors,
              "ciphora: warning: the deciphered text does not look like text; the key may be wrong: " + words + "\n");

    // -t reports the file as sound but ends with 65 when the trial deciphering does not look like
    // text. WithPlainLineEnds evens out platform line ends before comparing.
    const Outcome tested = program.Run({"-t", "-k", program.Path("typo"), program.Path("long.cph")});
    EXPECT_EQ(tested.status, 65);
    EXPECT_EQ(testing::WithPlainLineEnds(tested.output),
              program.Path("long.cph") + ": sound cipher text, " + std::to_string(letter.size()) +
                  " code(s); deciphers to bytes that do not look like text: wrong key? " + words + "\n");

    // In place (-i), a suspect deciphering is refused with 65 and no "long" file is made. The
    // right key then writes "long" and removes long.cph.
    const Outcome refused = program.Run({"-d", "-i", "-k", program.Path("typo"), program.Path("long.cph")});
    EXPECT_EQ(refused.status, 65);
    EXPECT_NE(refused.errors.find("not deciphered: what it deciphers to does not look like text; the key may be "
                                  "wrong: " +
                                  words),
              std::string::npos)
        << refused.errors;
    EXPECT_FALSE(program.Exists("long"));
    const Outcome right = program.Run({"-d", "-i", "-k", program.Path("key"), program.Path("long.cph")});
    EXPECT_EQ(right.status, 0) << right.errors;
    EXPECT_EQ(program.Read("long"), letter);
    EXPECT_FALSE(program.Exists("long.cph"));
}

TEST_F(KeysAndChecks, ReencodedCipherTextDeciphersToTheSameText) {
    const std::string cipher = Enciphered(kLetter);
    // A UTF-8 byte-order mark and a UTF-16LE re-encoding must both decipher to kLetter, whether
    // read from a file or piped, and the piped run must warn about nothing.
    for (const std::string& stored : {"\xef\xbb\xbf" + cipher, Utf16LittleEndian(cipher)}) {
        program.Write("stored.cph", stored);
        const Outcome fromFile = program.Run({"-d", "-k", program.Path("key"), program.Path("stored.cph")});
        EXPECT_EQ(fromFile.status, 0) << fromFile.errors;
        EXPECT_EQ(fromFile.output, kLetter);
        RunOptions piped;
        piped.standardInput = program.Path("stored.cph");
        const Outcome fromPipe = program.Run({"-d", "-k", program.Path("key")}, piped);
        EXPECT_EQ(fromPipe.output, kLetter);
        EXPECT_EQ(fromPipe.errors, "");
    }
}

TEST_F(KeysAndChecks, TheTestModeReportsEachFileAndWritesNothing) {
    const std::string cipher = Enciphered(kLetter);
    program.Write("bom.cph", "\xef\xbb\xbf" + cipher);
    program.Write("wide.cph", Utf16LittleEndian(cipher));
    program.Write("damaged.cph", cipher.substr(0, 10) + "x" + cipher.substr(11));
    // The codes here are 100 and 999; 999 begins at column 4 and is the one code above 255.
    program.Write("high.cph", "100999\r\n");
    program.WritePrivate("wrong", "001002003004005\n");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string report;
    };
    const std::string letter = program.Path("letter.cph");
    // Each case gives the arguments, the exit status, and the whole report on standard output.
    // When any file is unsound or suspect, the status is 65, and the other files are still
    // reported in order.
    const Case cases[] = {
        {{"-t", letter}, 0, letter + ": sound cipher text, 30 code(s)\n"},
        {{"--test", "-k", program.Path("key"), letter},
         0,
         letter + ": sound cipher text, 30 code(s); deciphers to text\n"},
        {{"-t", "-k", program.Path("wrong"), letter},
         65,
         letter + ": sound cipher text, 30 code(s); deciphers to bytes that do not look like text: wrong key?\n"},
        {{"-t", program.Path("bom.cph"), program.Path("wide.cph")},
         0,
         program.Path("bom.cph") + ": sound cipher text, 30 code(s), in UTF-8 with a byte-order mark\n" +
             program.Path("wide.cph") + ": sound cipher text, 30 code(s), in UTF-16LE with a byte-order mark\n"},
        {{"-t", program.Path("damaged.cph"), letter},
         65,
         program.Path("damaged.cph") +
             ": not sound: line 1, column 11: a digit or CR LF expected; 10 code(s) above 255 that "
             "deciphering reduces\n" +
             letter + ": sound cipher text, 30 code(s)\n"},
        {{"-t", program.Path("high.cph")},
         65,
         program.Path("high.cph") +
             ": not sound: line 1, column 4: code 999 is above 255; 1 code(s) above 255 that deciphering reduces\n"},
    };
    for (const Case& tested : cases) {
        const Outcome outcome = program.Run(tested.arguments);
        EXPECT_EQ(outcome.status, tested.status) << tested.report << outcome.errors;
        EXPECT_EQ(testing::WithPlainLineEnds(outcome.output), tested.report);
    }
    RunOptions piped;
    // Piped input is reported under the name "standard input".
    piped.standardInput = letter;
    EXPECT_EQ(testing::WithPlainLineEnds(program.Run({"-t"}, piped).output),
              "standard input: sound cipher text, 30 code(s)\n");

    // A missing file ends the run with 66 and no report line.
    const Outcome missing = program.Run({"-t", program.Path("nothing")});
    EXPECT_EQ(missing.status, 66);
    EXPECT_EQ(missing.output, "");
    // The directory must hold exactly the files written above, so the test mode made nothing, not
    // even a stray deciphered file.
    std::vector<std::string> untouched{
        BatchProgram::kExecutableName, "bom.cph", "damaged.cph", "high.cph", "key", "letter.cph", "wide.cph", "wrong"};
    std::sort(untouched.begin(), untouched.end());
    EXPECT_EQ(program.Entries(), untouched);
}

}  // namespace
}  // namespace ciphora
