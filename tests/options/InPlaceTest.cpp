// The options form on many files at once: each written beside itself, folders
// walked, the sources removed only once their results are safely written.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "common/BatchProgram.h"
#include "common/KeyedCipher.h"
#include "common/SystemTestSupport.h"
#include "support/TemporaryNames.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ciphora {
namespace {

using testing::BatchProgram;
using testing::Enciphered;
using testing::Outcome;
using testing::RunOptions;
using testing::Utf8Path;
using testing::Utf8Text;

constexpr const char* kKey = testing::kTestKey;
namespace fs = std::filesystem;

// A folder "tree" of letters beside the program and its key file "key".
class InPlace : public ::testing::Test {
protected:
    InPlace() {
        program.WritePrivate("key", std::string(kKey) + "\n");
        for (const auto& [name, text] : kLetters) {
            fs::create_directories(File(name).parent_path());
            testing::WriteFile(File(name), text);
        }
    }

    fs::path File(const std::string& name) const { return program.Directory() / Utf8Path(name); }
    std::string Name(const std::string& name) const { return Utf8Text(File(name)); }
    bool Exists(const std::string& name) const { return fs::exists(File(name)); }
    std::string Read(const std::string& name) const { return testing::ReadFile(File(name)); }

    Outcome Run(const std::string& action, std::vector<std::string> arguments, const RunOptions& options = {}) const {
        arguments.insert(arguments.begin(), {action, "-i", "-k", program.Path("key")});
        return program.Run(arguments, options);
    }

    // Every regular file under the tree, by its name from the program's folder.
    std::vector<std::string> TreeFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(File("tree")))
            if (entry.is_regular_file() && !entry.is_symlink()) {
                std::string name = Utf8Text(fs::relative(entry.path(), program.Directory()));
                std::replace(name.begin(), name.end(), '\\', '/');
                names.push_back(name);
            }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Long enough for the judge of a decipherment to be sure (shorter ones
    // keep their cipher text beside them).
    const std::map<std::string, std::string> kLetters{
        {"tree/a.txt",
         "Dear Bob,\r\nall is well. The garden is green again, the roof holds, and the cat has found the warm spot "
         "by the stove, where she sleeps.\r\nWe will come to see you in spring, when the roads are dry.\r\nYours, "
         "Alice\r\n"},
        {"tree/empty", ""},
        {"tree/with blank/b c.txt",
         "blank names are names too: a folder with a blank in its name is walked like any other, and a file "
         "with one is written beside itself under the same name with the suffix after it, as it stands.\n"},
        {"tree/deeper/still/Grüße.txt",
         "Grüße aus Köln, wo der Dom über der Stadt steht und der Rhein träge vorüberfließt.\nWir sehen uns "
         "im Frühling, wenn die Wege trocken sind und die Bäume blühen, und wandern dann am Ufer entlang.\n"},
    };
    BatchProgram program;
};

TEST_F(InPlace, AFolderTreeIsEncipheredAndDecipheredBesideItself) {
    const Outcome enciphered = Run("-e", {"-r", Name("tree")});
    ASSERT_EQ(enciphered.status, 0) << enciphered.errors;
    EXPECT_EQ(enciphered.errors, "");
    std::vector<std::string> expected;
    for (const auto& [name, text] : kLetters) {
        expected.push_back(name + ".cph");
        EXPECT_EQ(Read(name + ".cph"), Enciphered(text)) << name;
    }
    EXPECT_EQ(TreeFiles(), expected);

    const Outcome deciphered = Run("-d", {"-r", Name("tree")});
    ASSERT_EQ(deciphered.status, 0) << deciphered.errors;
    for (const auto& [name, text] : kLetters) EXPECT_EQ(Read(name), text) << name;
    expected.clear();
    for (const auto& [name, text] : kLetters) expected.push_back(name);
    EXPECT_EQ(TreeFiles(), expected);
}

TEST_F(InPlace, NamedFilesAndTheSuffixTheyTake) {
    // Files named one by one, a suffix of one's own, and a name already
    // ending in it refused, as deciphering refuses one without it.
    program.Write("tree/done.x", "x");
    const Outcome enciphered = Run("-e", {"-S", ".x", Name("tree/a.txt"), Name("tree/done.x"), Name("tree/empty")});
    EXPECT_EQ(enciphered.status, 65) << enciphered.errors;
    EXPECT_EQ(enciphered.errors, "ciphora: " + Name("tree/done.x") + ": already ends in .x; not enciphered\n");
    EXPECT_EQ(Read("tree/done.x"), "x");
    EXPECT_EQ(Read("tree/a.txt.x"), Enciphered(kLetters.at("tree/a.txt")));
    EXPECT_TRUE(Exists("tree/empty.x"));
    EXPECT_FALSE(Exists("tree/a.txt"));

    // Deciphering takes the suffix off, and refuses a name without it.
    const Outcome deciphered = Run("-d", {"--suffix=.x", Name("tree/a.txt.x"), Name("tree/with blank/b c.txt")});
    EXPECT_EQ(deciphered.status, 65);
    EXPECT_EQ(deciphered.errors,
              "ciphora: " + Name("tree/with blank/b c.txt") + ": does not end in .x; not deciphered\n");
    EXPECT_EQ(Read("tree/a.txt"), kLetters.at("tree/a.txt"));
    EXPECT_FALSE(Exists("tree/a.txt.x"));
}

// A tree half enciphered (one file deciphered by an earlier run, or never
// enciphered) is finished by walking it again: what has no suffix is passed
// over, as enciphering passes over what has it.
TEST_F(InPlace, WalkingATreeOfBothKindsPassesOverWhatIsDone) {
    ASSERT_EQ(Run("-e", {Name("tree/a.txt")}).status, 0);
    const Outcome deciphered = Run("-d", {"-r", Name("tree")});
    EXPECT_EQ(deciphered.status, 0) << deciphered.errors;
    for (const auto& [name, text] : kLetters) {
        // The walk joins names with the system's separator.
        const std::string passedOver = Utf8Text(File(name).filename()) + ": does not end in .cph; skipped\n";
        EXPECT_EQ(deciphered.errors.find(passedOver) != std::string::npos, name != "tree/a.txt") << name;
        EXPECT_EQ(Read(name), text) << name;
    }

    ASSERT_EQ(Run("-e", {Name("tree/a.txt")}).status, 0);
    const Outcome quiet = Run("-d", {"-r", "-q", Name("tree")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.errors, "");
    EXPECT_EQ(Read("tree/a.txt"), kLetters.at("tree/a.txt"));
}

TEST_F(InPlace, OneFileFailingLeavesTheOthersDoneAndGivesTheFirstFailuresStatus) {
    program.Write("tree/a.txt.cph", "already there");
    const Outcome outcome =
        Run("-e", {Name("tree/missing"), Name("tree/a.txt"), Name("tree/empty"), Name("tree/with blank")});
    EXPECT_EQ(outcome.status, 66) << outcome.errors;
    EXPECT_EQ(outcome.errors, "ciphora: " + Name("tree/missing") + ": " +
                                  testing::SystemWords(testing::SystemFailure::NoSuchFile) + "\n" +
                                  "ciphora: " + Name("tree/with blank") + ": is a folder; -r walks folders\n" +
                                  "ciphora: " + Name("tree/a.txt.cph") + ": exists; -f replaces it\n");
    EXPECT_EQ(Read("tree/a.txt.cph"), "already there");
    EXPECT_EQ(Read("tree/a.txt"), kLetters.at("tree/a.txt"));
    EXPECT_TRUE(Exists("tree/empty.cph"));
    EXPECT_FALSE(Exists("tree/empty"));

    // -f replaces the target; --keep keeps the source.
    const Outcome forced = Run("-e", {"-f", "--keep", Name("tree/a.txt")});
    EXPECT_EQ(forced.status, 0) << forced.errors;
    EXPECT_EQ(Read("tree/a.txt.cph"), Enciphered(kLetters.at("tree/a.txt")));
    EXPECT_EQ(Read("tree/a.txt"), kLetters.at("tree/a.txt"));
}

// A run cut short after naming a result and before removing its source
// leaves both; the next run finds its own result standing and finishes the
// pair, where a target of other contents (even of the same size) stays
// refused.
TEST_F(InPlace, ARunCutShortBeforeRemovingItsSourcesIsFinishedByTheNext) {
    const std::string text = kLetters.at("tree/a.txt");
    struct Case {
        std::string action, source, target, standing;
        bool keep;
        int status;
    };
    const std::string cipher = Enciphered(text);
    std::string otherCipher = cipher;
    otherCipher[0] = otherCipher[0] == '0' ? '1' : '0';
    std::string otherText = text;
    otherText[0] = 'F';
    const std::vector<Case> cases{
        {"-e", "tree/a.txt", "tree/a.txt.cph", cipher, false, 0},
        {"-e", "tree/a.txt", "tree/a.txt.cph", cipher, true, 0},
        {"-e", "tree/a.txt", "tree/a.txt.cph", otherCipher, false, 73},
        {"-d", "tree/a.txt.cph", "tree/a.txt", text, false, 0},
        {"-d", "tree/a.txt.cph", "tree/a.txt", otherText, false, 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action + " " + c.standing);
        program.Write(c.source, c.action == "-e" ? text : cipher);
        program.Write(c.target, c.standing);
        std::vector<std::string> arguments{Name(c.source)};
        if (c.keep) arguments.push_back("--keep");
        const Outcome outcome = Run(c.action, arguments);
        EXPECT_EQ(outcome.status, c.status);
        const std::string said =
            c.status == 0 ? "holds this result already; taken as it stands" : "exists; -f replaces it";
        EXPECT_EQ(outcome.errors, "ciphora: " + Name(c.target) + ": " + said + "\n");
        EXPECT_EQ(Read(c.target), c.standing);
        EXPECT_EQ(Exists(c.source), c.keep || c.status != 0);
        std::error_code ignored;
        fs::remove(File(c.source), ignored);
    }
}

TEST_F(InPlace, TheKeyAndTheLogAreNeverEncipheredAway) {
    const Outcome outcome = Run("-e", {"--log", program.Path("log"), program.Path("key"), Name("tree/a.txt")});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "ciphora: " + program.Path("key") + ": is the key file or the log; skipped\n");
    EXPECT_EQ(program.Read("key"), std::string(kKey) + "\n");
    EXPECT_TRUE(Exists("tree/a.txt.cph"));
}

// Cipher text whose result does not look like text (a wrong key, or a
// binary file) stays, and nothing is written beside it; --no-check takes the
// result of a key known to be right.
TEST_F(InPlace, AResultThatIsNoTextWritesNothingUntilNoCheckTakesIt) {
    const std::string binary = testing::RandomBytes(5000, 4);
    program.Write("tree/binary.cph", Enciphered(binary));
    program.Write("tree/note.cph", Enciphered(kLetters.at("tree/a.txt")));
    const Outcome outcome = Run("-d", {Name("tree/binary.cph"), Name("tree/note.cph")});
    EXPECT_EQ(outcome.status, 65);
    EXPECT_EQ(outcome.errors, "ciphora: " + Name("tree/binary.cph") +
                                  ": not deciphered: what it deciphers to does not look like text; the key may be "
                                  "wrong (--no-check takes it as it is)\n");
    EXPECT_EQ(Read("tree/binary.cph"), Enciphered(binary));
    EXPECT_FALSE(Exists("tree/binary"));
    EXPECT_EQ(Read("tree/note"), kLetters.at("tree/a.txt"));
    EXPECT_FALSE(Exists("tree/note.cph"));

    const Outcome taken = Run("-d", {"--no-check", Name("tree/binary.cph")});
    EXPECT_EQ(taken.status, 0) << taken.errors;
    EXPECT_EQ(taken.errors, "");
    EXPECT_EQ(Read("tree/binary"), binary);
    EXPECT_FALSE(Exists("tree/binary.cph"));
}

// Binary data with a structure of its own is what the right key gives: it is
// refused as no text, but not blamed on the key.
TEST_F(InPlace, BinaryDataIsSaidForWhatItIs) {
    program.Write("tree/zeros.cph", Enciphered(std::string(4096, '\0')));
    const Outcome outcome = Run("-d", {Name("tree/zeros.cph")});
    EXPECT_EQ(outcome.status, 65);
    EXPECT_EQ(outcome.errors, "ciphora: " + Name("tree/zeros.cph") +
                                  ": not deciphered: what it deciphers to does not look like text; it looks like "
                                  "binary data, which the right key gives, or one whose first group alone is wrong "
                                  "(--no-check takes it as it is)\n");
    EXPECT_FALSE(Exists("tree/zeros"));
}

// Below a length the judge cannot tell a wrong key from the right one: the
// result is written, and its cipher text stays beside it unless --no-check
// or --keep says what to do with it.
TEST_F(InPlace, AShortResultKeepsItsCipherTextBesideIt) {
    const std::string note = "ok, see you at ten\n";
    const std::string wrongFirstGroup = "118" + std::string(kKey).substr(3);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool cipherTextStays;
        bool said;
    };
    const Case cases[] = {
        {"right key", {}, true, true},
        {"right key, --no-check", {"--no-check"}, false, false},
        {"right key, --keep", {"--keep"}, true, false},
        {"a first group one off", {}, true, false},
    };
    for (const Case& c : cases) {
        const bool wrong = std::string(c.name).starts_with("a first group");
        program.Write("tree/note.cph", Enciphered(note));
        fs::remove(File("tree/note"));
        std::vector<std::string> arguments = c.options;
        arguments.push_back(Name("tree/note.cph"));
        if (wrong) {
            program.WritePrivate("wrong.key", wrongFirstGroup + "\n");
            arguments.insert(arguments.begin(), {"-d", "-i", "-k", program.Path("wrong.key")});
        } else {
            arguments.insert(arguments.begin(), {"-d", "-i", "-k", program.Path("key")});
        }
        const Outcome outcome = program.Run(arguments);
        // With a wrong key, whatever the judge says, the cipher text stays.
        EXPECT_EQ(Exists("tree/note.cph"), c.cipherTextStays) << c.name;
        if (c.cipherTextStays) {
            EXPECT_EQ(Read("tree/note.cph"), Enciphered(note)) << c.name;
        }
        if (wrong) continue;
        EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.errors;
        EXPECT_EQ(
            outcome.errors.find("kept beside its result: " + std::to_string(note.size()) +
                                " byte(s) are too few to tell a wrong key from the right one") != std::string::npos,
            c.said)
            << c.name << ": " << outcome.errors;
        EXPECT_EQ(Read("tree/note"), note) << c.name;
    }
    // Run again, the pair stands as it was left: the result is taken as it
    // stands, and the cipher text still stays.
    program.Write("tree/note.cph", Enciphered(note));
    testing::WriteFile(File("tree/note"), note);
    const Outcome again = Run("-d", {Name("tree/note.cph")});
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_TRUE(Exists("tree/note.cph"));
    EXPECT_EQ(Read("tree/note"), note);
}

TEST_F(InPlace, RefusalsOfWhatInPlaceCannotMean) {
    struct Case {
        std::vector<std::string> arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {{"-e", "-i", "-o", "out", "a"}, "-i writes each file beside its input; it takes no -o"},
        {{"-e", "-i"}, "-i needs files to write beside; standard input has no name"},
        {{"-d", "-i", "a", "-"}, "-i needs files to write beside; standard input has no name"},
        {{"-e", "-f", "a"}, "-f and --keep go with -i"},
        {{"-e", "-r", "a"}, "-r goes with -i or -t"},
        {{"-e", "-i", "-S", "", "a"}, "the suffix must be a name's ending, not empty"},
        {{"-e", "-i", "-S", "/", "a"}, "the suffix must be a name's ending, without / or \\"},
        {{"-e", "a", "b"}, "one input at most; -i enciphers or deciphers many files in place"},
        {{"-e", "-S", ".x", "a"}, "-S goes with -i or -t"},
        {{"-e", "-i", "-x", "a"}, "-x goes with -r"},
        {{"-e", "-i", "--no-check", "a"}, "--no-check goes with -d -i or --git-filter"},
        {{"-d", "--no-check", "a"}, "--no-check goes with -d -i or --git-filter"},
    };
    for (const Case& refused : cases) {
        const Outcome outcome = program.Run(refused.arguments);
        EXPECT_EQ(outcome.status, 64) << refused.refusal;
        EXPECT_EQ(outcome.errors, "ciphora: " + refused.refusal + " (see ciphora --help)\n");
    }
}

// Cipher text that lost something (a last code cut short, codes no cipher
// writes) stays until --no-check takes what it gives; a name that would
// leave nothing is refused.
TEST_F(InPlace, DamagedCipherTextIsKeptUntilNoCheck) {
    const std::string whole = Enciphered(kLetters.at("tree/a.txt"));
    program.Write("tree/cut.cph", whole.substr(0, whole.size() - 3));
    program.Write("tree/high.cph", "999" + whole.substr(3));
    program.Write("tree/..cph", whole);
    const Outcome refused = Run("-d", {Name("tree/cut.cph"), Name("tree/high.cph"), Name("tree/..cph")});
    EXPECT_EQ(refused.status, 65);
    EXPECT_EQ(refused.errors,
              "ciphora: " + Name("tree/..cph") + ": leaves no name without .cph; not deciphered\n" +
                  "ciphora: " + Name("tree/cut.cph") +
                  ": not deciphered: the cipher text ends inside a code, after 2 of its 3 digits (--no-check takes "
                  "what it gives)\n" +
                  "ciphora: " + Name("tree/high.cph") +
                  ": not deciphered: 1 code(s) above 255 reduced by 256, the first of them code 1 (--no-check takes "
                  "what it gives)\n");
    EXPECT_FALSE(Exists("tree/cut"));
    EXPECT_FALSE(Exists("tree/high"));

    const Outcome taken = Run("-d", {"--no-check", Name("tree/cut.cph")});
    EXPECT_EQ(taken.status, 0) << taken.errors;
    // Its last code, cut short, read as far as it goes.
    EXPECT_EQ(Read("tree/cut").size(), kLetters.at("tree/a.txt").size());
    EXPECT_FALSE(Exists("tree/cut.cph"));
}

// A write cut short where the system has no unnamed files leaves a hidden
// temporary file; the next run in its folder removes it, walking or not. A
// file of someone else's that merely has the form of such a name stays.
TEST_F(InPlace, LeftoversOfWritesCutShortGo) {
    const std::string leftover = "tree/" + NewTemporaryName("a.txt.cph");
    const std::string lookalike = "tree/.a.txt.cph.ciphora-0123456789abcdef";
    ASSERT_NE(leftover, lookalike);
    program.Write(leftover, "half");
    program.Write(lookalike, "mine");
    const Outcome outcome = Run("-e", {Name("tree/a.txt")});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_FALSE(Exists(leftover));
    EXPECT_EQ(Read(lookalike), "mine");
    // The folder's name as the system joins it.
    EXPECT_NE(outcome.errors.find(Utf8Text(File(lookalike).filename()) +
                                  ": has the form of a temporary file's name but is not one; not removed"),
              std::string::npos)
        << outcome.errors;
}

// Its other names would keep the plain text that the file no longer holds;
// not so when the file itself is kept.
TEST_F(InPlace, AFileWithOtherHardLinksIsRefusedUnlessForcedOrKept) {
    fs::create_hard_link(File("tree/a.txt"), File("tree/copy.txt"));
    const Outcome refused = Run("-e", {Name("tree/a.txt")});
    EXPECT_EQ(refused.status, 65);
    EXPECT_EQ(refused.errors, "ciphora: " + Name("tree/a.txt") + ": has 1 other link(s); unchanged\n");
    EXPECT_FALSE(Exists("tree/a.txt.cph"));

    const Outcome forced = Run("-e", {"-f", Name("tree/a.txt")});
    EXPECT_EQ(forced.status, 0) << forced.errors;
    EXPECT_EQ(Read("tree/a.txt.cph"), Enciphered(kLetters.at("tree/a.txt")));
    EXPECT_EQ(Read("tree/copy.txt"), kLetters.at("tree/a.txt")) << "-f leaves the other names as they were";

    fs::remove(File("tree/a.txt.cph"));
    fs::create_hard_link(File("tree/copy.txt"), File("tree/a.txt"));
    const Outcome kept = Run("-e", {"--keep", Name("tree/a.txt")});
    EXPECT_EQ(kept.status, 0) << kept.errors;
    EXPECT_EQ(Read("tree/a.txt.cph"), Enciphered(kLetters.at("tree/a.txt")));
    EXPECT_EQ(Read("tree/a.txt"), kLetters.at("tree/a.txt"));
}

// A folder and files inside it named too are each done once, and the run
// succeeds.
TEST_F(InPlace, OverlappingOperandsAreDoneOnce) {
    const Outcome outcome =
        Run("-e", {"-r", Name("tree"), Name("tree/deeper"), Name("tree/a.txt"), Name("tree/./a.txt")});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    for (const auto& [name, text] : kLetters) EXPECT_EQ(Read(name + ".cph"), Enciphered(text)) << name;
}

TEST_F(InPlace, QuietSilencesWhatIsSkipped) {
    program.Write("tree/done.cph", "x");
    const Outcome outcome = Run("-e", {"-q", "-r", Name("tree")});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(Read("tree/done.cph"), "x");
}

// Killed at any moment, a run leaves every letter whole: as it was, or as
// its cipher text, or both.
TEST_F(InPlace, KilledRunsLeaveEveryFileOldOrNew) {
    std::map<std::string, std::string> letters;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "tree/big" + std::to_string(i);
        letters[name] = testing::RandomBytes(300000 + 1000 * i, static_cast<unsigned>(i));
        program.Write(name, letters[name]);
    }
    const auto full = std::chrono::microseconds(200000);
    std::mt19937 random(17);
    for (int attempt = 0; attempt < 6; ++attempt) {
        RunOptions options;
        options.killAfter = std::chrono::microseconds(random() % (full.count() + 1));
        Run("-e", {"-r", Name("tree")}, options);
        for (const auto& [name, text] : letters) {
            const bool old = Exists(name);
            EXPECT_TRUE(old || Exists(name + ".cph")) << name << " is lost";
            EXPECT_EQ(old ? Read(name) : Read(name + ".cph"), old ? text : Enciphered(text)) << name;
        }
        // What a killed run left half done, the next run does; its
        // temporary files are no letters to encipher.
        for (const auto& [name, text] : letters)
            if (Exists(name) && Exists(name + ".cph")) fs::remove(File(name + ".cph"));
    }
    for (const std::string& name : TreeFiles()) {
        const std::string base = name.substr(name.rfind('/') + 1);
        EXPECT_TRUE(!base.starts_with('.') || !name.ends_with(".cph")) << name << " was enciphered";
    }
}

#ifndef _WIN32
unsigned ModeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST_F(InPlace, LinksAndSpecialFilesInAFolderAreSkippedWithAMessage) {
    fs::create_symlink("a.txt", File("tree/link"));
    ASSERT_EQ(::mkfifo(File("tree/fifo").c_str(), 0600), 0);
    const Outcome outcome = Run("-e", {"-r", Name("tree")});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find("ciphora: " + Name("tree/link") + ": is a link; skipped\n"), std::string::npos)
        << outcome.errors;
    EXPECT_NE(outcome.errors.find("ciphora: " + Name("tree/fifo") + ": is not a regular file; skipped\n"),
              std::string::npos)
        << outcome.errors;
    EXPECT_TRUE(fs::is_symlink(File("tree/link")));
    EXPECT_TRUE(fs::is_fifo(File("tree/fifo")));
    EXPECT_TRUE(Exists("tree/a.txt.cph"));
}

// As gzip does: the new file has its source's permission bits and time, and
// is never readable by others on the way.
TEST_F(InPlace, TheNewFileTakesItsSourcesModeAndTime) {
    struct Case {
        const char* name;
        unsigned mode;
    };
    const fs::file_time_type then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const Case& file : {Case{"tree/a.txt", 0600}, Case{"tree/empty", 0640}}) {
        ASSERT_EQ(::chmod(File(file.name).c_str(), file.mode), 0);
        fs::last_write_time(File(file.name), then);
    }
    ASSERT_EQ(Run("-e", {Name("tree/a.txt"), Name("tree/empty")}).status, 0);
    ASSERT_EQ(Run("-d", {Name("tree/a.txt.cph"), Name("tree/empty.cph")}).status, 0);
    for (const Case& file : {Case{"tree/a.txt", 0600}, Case{"tree/empty", 0640}}) {
        EXPECT_EQ(ModeOf(File(file.name)), file.mode) << file.name;
        EXPECT_EQ(fs::last_write_time(File(file.name)), then) << file.name;
    }
}
#endif

}  // namespace
}  // namespace ciphora
