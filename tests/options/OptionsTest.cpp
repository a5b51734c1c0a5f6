/*
 * Tests the option parser, the help text and the progress meter directly, without starting the
 * program. ParseOptions gets argument vectors, and each case checks either the fields of the
 * parsed Options or the exact refusal, which the tests expect to end in " (see ciphora --help)".
 * The ProgressMeter tests build the meter with a clock, a writer and a width query that all point
 * at the fixture's fields, so a test moves time by setting `now` and reads the output from
 * `shown`.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "options/Options.h"
#include "options/ProgressMeter.h"

namespace ciphora {
namespace {

TEST(ParseOptions, ReadsEveryFormGnuStyle) {
    // Each row gives one argument vector and the fields it must yield. An input of "-" stands
    // where no operand was given, and an empty optional marks an option that was left out.
    struct Case {
        std::vector<std::string> arguments;
        Options::Action action;
        std::string input;
        std::optional<std::string> output, keyFile, logFile;
        bool quiet;
    };
    using A = Options::Action;
    // The rows cover bundled short options ("-ek my.key", where k takes the next word), a value
    // attached to its option ("-oout"), options after the operand, long options with "=", and
    // "--", after which "-odd-name" counts as an input.
    const Case cases[] = {
        {{"-e"}, A::Encipher, "-", {}, {}, {}, false},
        {{"-d", "in.cph"}, A::Decipher, "in.cph", {}, {}, {}, false},
        {{"-e", "-k", "my.key", "-o", "out", "in"}, A::Encipher, "in", "out", "my.key", {}, false},
        {{"-ek", "my.key", "-oout", "in"}, A::Encipher, "in", "out", "my.key", {}, false},
        {{"in", "-e", "-q"}, A::Encipher, "in", {}, {}, {}, true},
        {{"--decrypt", "--key-file=k", "--output", "o", "--log", "l", "--quiet"},
         A::Decipher,
         "-",
         "o",
         "k",
         "l",
         true},
        {{"-e", "--", "-odd-name"}, A::Encipher, "-odd-name", {}, {}, {}, false},
        {{"-e", "-"}, A::Encipher, "-", {}, {}, {}, false},
        {{"-h"}, A::Help, "-", {}, {}, {}, false},
        {{"--help"}, A::Help, "-", {}, {}, {}, false},
        {{"-V"}, A::Version, "-", {}, {}, {}, false},
        {{"--version"}, A::Version, "-", {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = ParseOptions(c.arguments);
        // Labels a failure with the first one or two words, for example "-ek my.key".
        const std::string shown = c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
        // ASSERT rather than EXPECT, because the lines below dereference parsed.options.
        ASSERT_TRUE(parsed.options) << shown << ": " << parsed.refusal;
        EXPECT_EQ(parsed.options->action, c.action) << shown;
        EXPECT_EQ(parsed.options->input, c.input) << shown;
        EXPECT_EQ(parsed.options->output, c.output) << shown;
        EXPECT_EQ(parsed.options->keyFile, c.keyFile) << shown;
        EXPECT_EQ(parsed.options->logFile, c.logFile) << shown;
        EXPECT_EQ(parsed.options->quiet, c.quiet) << shown;
    }
}

TEST(ParseOptions, RefusesWhatItCannotRead) {
    // The report names an unknown long option without its value, so "--bogus=1" is reported as
    // "--bogus". A key given as an option's value is refused in both the "--key=V" and the "--key
    // V" form.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-z"}, "unknown option -z"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-e", "-k"}, "option -k needs a value"},
        {{"-e", "--output"}, "option --output needs a value"},
        {{"-e", "-d"},
         "choose one of -e, -d, -t, --new-key, --git-filter, --git-setup, --git-textconv, --git-merge, --git-check, -h "
         "and -V"},
        {{"-e", "--git-filter"},
         "choose one of -e, -d, -t, --new-key, --git-filter, --git-setup, --git-textconv, --git-merge, --git-check, -h "
         "and -V"},
        {{"-q"}, "say -e to encipher or -d to decipher"},
        {{"-e", "a", "b"}, "one input at most; -i enciphers or deciphers many files in place"},
        // The key is never an option's value.
        {{"-e", "--key=117032209004188"},
         "the key is never taken from the command line, where others can read it; use -k KEYFILE or CIPHORA_KEY"},
        {{"-e", "--key", "117032209004188"},
         "the key is never taken from the command line, where others can read it; use -k KEYFILE or CIPHORA_KEY"},
    };
    for (const auto& [arguments, refusal] : cases) {
        const ParsedOptions parsed = ParseOptions(arguments);
        EXPECT_FALSE(parsed.options) << refusal;
        // The suffix is appended to every expected refusal, so each row lists only the part that
        // differs.
        EXPECT_EQ(parsed.refusal, refusal + " (see ciphora --help)");
    }
}

TEST(ParseOptions, ReadsGitsModesAndRefusesWhatGitCannotGiveThem) {
    using A = Options::Action;
    // --git-merge is accepted here with four and with seven operands. The refused list below
    // rejects three, five and nine.
    const std::pair<std::vector<std::string>, A> read[] = {
        {{"--git-filter", "-k", "my.key"}, A::GitFilter},
        {{"--git-filter", "--no-check", "-q"}, A::GitFilter},
        {{"--git-setup"}, A::GitSetup},
        {{"--git-setup", "-k", "my.key", "*.txt", "notes/**"}, A::GitSetup},
        {{"--git-textconv", "/tmp/XYZ_a.txt"}, A::GitTextconv},
        {{"--git-merge", "-k", "my.key", ".merge_file_a", ".merge_file_b", ".merge_file_c", "7"}, A::GitMerge},
        {{"--git-merge", ".merge_file_a", ".merge_file_b", ".merge_file_c", "7", "HEAD", "topic",
          "merged common ancestors"},
         A::GitMerge},
        {{"--git-check"}, A::GitCheck},
        {{"--git-check", "-k", "my.key", "main", "refs/tags/v1"}, A::GitCheck},
    };
    for (const auto& [arguments, action] : read) {
        const ParsedOptions parsed = ParseOptions(arguments);
        ASSERT_TRUE(parsed.options) << arguments.front() << ": " << parsed.refusal;
        EXPECT_EQ(parsed.options->action, action);
    }
    // The patterns given to --git-setup land in inputs, in the order they were given.
    EXPECT_EQ(ParseOptions({"--git-setup", "*.txt", "*.md"}).options->inputs,
              (std::vector<std::string>{"*.txt", "*.md"}));

    // One message covers every wrong operand count for --git-merge.
    const std::string kGitMergeOperands =
        "--git-merge takes BASE OURS THEIRS MARKER_SIZE [OURS_NAME THEIRS_NAME BASE_NAME [PATH]], as git hands them "
        "(%O %A %B %L %X %Y %S %P)";
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--git-filter", "a"}, "--git-filter takes no operand: git talks to it on standard input and output"},
        {{"--git-filter", "-k", "-"}, "the key cannot come from standard input here; give -k KEYFILE or CIPHORA_KEY"},
        {{"--git-filter", "-o", "x"}, "-o goes with -e or -d"},
        {{"--git-textconv"}, "--git-textconv takes one FILE, as git hands it"},
        {{"--git-textconv", "a", "b"}, "--git-textconv takes one FILE, as git hands it"},
        {{"--git-merge", "a", "b", "c"}, kGitMergeOperands},
        {{"--git-merge", "a", "b", "c", "7", "HEAD"}, kGitMergeOperands},
        {{"--git-merge", "a", "b", "c", "7", "HEAD", "x", "y", "z", "w"}, kGitMergeOperands},
        {{"--git-setup", "--no-check"}, "--no-check goes with -d -i or --git-filter"},
        {{"--git-setup", "notes\n*.txt"},
         "a pattern for .gitattributes holds no line break and does not start with '!'"},
        {{"--git-setup", "!*.txt"}, "a pattern for .gitattributes holds no line break and does not start with '!'"},
        {{"--git-setup", "-i"}, "-i goes with -e or -d"},
    };
    for (const auto& [arguments, refusal] : refused) {
        const ParsedOptions parsed = ParseOptions(arguments);
        EXPECT_FALSE(parsed.options) << refusal;
        EXPECT_EQ(parsed.refusal, refusal + " (see ciphora --help)");
    }
}

TEST(HelpText, FitsEightyColumnsAndShowsBothFormsWithExamples) {
    const std::string help = HelpText();
    std::istringstream lines(help);
    // getline drops the newline, so the limit counts only the visible characters of each line.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    for (const char* part :
         {"ciphora -e [-k KEYFILE] [-o OUTPUT] [INPUT]", "ciphora -d [-k KEYFILE] [-o OUTPUT] [INPUT]",
          "ENC<key> | DENC<key>", "  ciphora -e -k my.key", "  ciphora -d -k my.key", "CIPHORA_KEY"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

class ProgressMeterTest : public ::testing::Test {
protected:
    // Each meter reads the fixture. Its clock returns `now`, its writer appends to `shown`, and
    // its width is `columns`, which stays unset unless a test sets it.
    ProgressMeter Meter(std::optional<std::uint64_t> total) {
        return ProgressMeter(
            total, [this] { return now; }, [this](std::string_view text) { shown += text; },
            [this] { return columns; });
    }
    // Starts at 100, so that the elapsed time is the difference from the moment the meter was
    // built.
    double now = 100;
    std::optional<std::size_t> columns;
    std::string shown;
};

TEST_F(ProgressMeterTest, StaysQuietForTheFirstSecondAndThenShowsBytesPercentAndSpeed) {
    // The total is 8 MiB. At 0.9 s nothing is shown. At 2 s, 4 MiB is 50% of the total, and 4 MiB
    // over 2 s gives 2.0 MiB/s.
    ProgressMeter meter = Meter(std::uint64_t{8} << 20);
    now = 100.9;
    meter.Update(1u << 20);
    EXPECT_EQ(shown, "");
    now = 102;
    meter.Update(4u << 20);
    EXPECT_EQ(shown, "\rciphora: 4.0 MiB  50%  2.0 MiB/s");
}

TEST_F(ProgressMeterTest, RedrawsAtMostFiveTimesASecondAndWipesItsLineAtTheEnd) {
    ProgressMeter meter = Meter(std::nullopt);
    // With no total there is no percentage: 3 MiB over 2 s gives 1.5 MiB/s. The update 0.1 s later
    // draws nothing.
    now = 102;
    meter.Update(3u << 20);
    now = 102.1;
    meter.Update(3u << 21);
    EXPECT_EQ(shown, "\rciphora: 3.0 MiB  1.5 MiB/s") << "no percentage without a size, no second line so soon";
    // At 4 s, 500 B gives 125 B/s. The new 23-character line is padded with four spaces to cover
    // the 27 characters of the line before it.
    now = 104;
    meter.Update(500);
    EXPECT_EQ(shown.substr(shown.rfind('\r')), "\rciphora: 500 B  125 B/s    ") << "a shorter line covers the longer";
    shown.clear();
    // Finish blanks the widest line drawn, 27 characters, and returns the cursor to the start.
    meter.Finish();
    EXPECT_EQ(shown, "\r" + std::string(27, ' ') + "\r");
}

// The line never reaches the last column, where the terminal would wrap it
// and every update would stand on a line of its own.
TEST_F(ProgressMeterTest, FitsTheTerminalsWidthDroppingTheSpeedThenThePercentage) {
    // The full line has 32 characters and shows at width 33 but not at 32, so a line must be
    // shorter than the width. The same holds at each cut: the 21-character line shows at 22, the
    // 16-character one at 21, the bare prefix at 10, and nothing at 1.
    const std::pair<std::size_t, std::string> widths[] = {
        {80, "ciphora: 4.0 MiB  50%  2.0 MiB/s"},
        {33, "ciphora: 4.0 MiB  50%  2.0 MiB/s"},
        {32, "ciphora: 4.0 MiB  50%"},
        {22, "ciphora: 4.0 MiB  50%"},
        {21, "ciphora: 4.0 MiB"},
        {10, "ciphora: "},
        {1, ""},
    };
    for (const auto& [width, line] : widths) {
        columns = width;
        shown.clear();
        ProgressMeter meter = Meter(std::uint64_t{8} << 20);
        // Each new meter is built at the same time and updated 2 s later. Moving `now` back
        // afterwards gives every row the same figures.
        now += 2;
        meter.Update(std::uint64_t{4} << 20);
        EXPECT_EQ(shown, "\r" + line) << width;
        // Wipe returns the blanking text rather than writing it, sized to the line just drawn.
        EXPECT_EQ(meter.Wipe(), "\r" + std::string(line.size(), ' ') + "\r");
        now -= 2;
    }
}

// The update and Finish come at the moment the meter was built, inside the quiet first second, so
// nothing is drawn and there is nothing to wipe.
TEST_F(ProgressMeterTest, AQuickRunShowsNothingAtAll) {
    ProgressMeter meter = Meter(100);
    meter.Update(100);
    meter.Finish();
    EXPECT_EQ(shown, "");
}

}  // namespace
}  // namespace ciphora
