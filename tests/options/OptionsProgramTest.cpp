/*
 * Runs the built program in its options form through BatchProgram and judges it only by what it
 * shows: standard output, standard error, exit status and the files left in its directory. The
 * fixture writes a private key file, and its Run routes each test's input through a file named
 * "stdin". Expected bytes come from Enciphered and testing::Deciphered, computed inside the test
 * process, so the program is compared against them byte for byte. Statuses recur across tests: 64
 * for usage and key faults, 65 for input holding no code, 66 for missing input, 73 for output that
 * cannot be written, and 74 for a log that cannot be written.
 */
#include <gtest/gtest.h>

#include "cipher/kernels/KernelPaths.h"
#include "common/BatchProgram.h"
#include "common/KeyedCipher.h"
#include "common/SystemTestSupport.h"
#include "options/Options.h"

namespace ciphora {
namespace {

using testing::BatchProgram;
using testing::Outcome;
using testing::RandomBytes;
using testing::RunOptions;

constexpr const char* kKey = testing::kTestKey;
using testing::Enciphered;

// The real program in its options form, beside a key file "key".
class OptionsProgram : public ::testing::Test {
protected:
    // Every test starts with "key" holding kKey and a line break, written private.
    OptionsProgram() { program.WritePrivate("key", std::string(kKey) + "\n"); }

    // Runs with `input` on standard input.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "", RunOptions options = {}) {
        // Input always goes through the file "stdin", even when empty, so no run waits on a
        // terminal. That is also why "stdin" appears among the directory entries later on.
        program.Write("stdin", input);
        options.standardInput = program.Path("stdin");
        return program.Run(arguments, options);
    }

    BatchProgram program;
};

TEST_F(OptionsProgram, PipesAndFilesGiveTheFileModesCipherTextAndBack) {
    // Bytes that are not text are deciphered all the same, with a warning.
    const std::string notText = "ciphora: warning: the deciphered text does not look like text; the key may be wrong\n";
    // Each text is paired with the warning that deciphering it must give: empty for text, notText
    // for NUL bytes or random data. 9u << 20 is 9 MiB, large enough for several blocks.
    const std::pair<std::string, std::string> textsAndWarnings[] = {
        {"", ""},
        {"x", ""},
        {std::string(20, 'a'), ""},
        {"Line one\r\nLine two\r\n", ""},
        {std::string("nul\0byte", 8), notText},
        {RandomBytes(100000, 7), notText},
        // Several blocks, split across the cores without a known size.
        {RandomBytes(9u << 20, 8), notText},
    };
    for (const auto& [text, warning] : textsAndWarnings) {
        const std::string expected = Enciphered(text);
        const Outcome enciphered = Run({"-e", "-k", program.Path("key")}, text);
        ASSERT_EQ(enciphered.status, 0) << enciphered.errors;
        // EXPECT_TRUE on == keeps megabyte strings out of the failure message; only the size is
        // printed.
        EXPECT_TRUE(enciphered.output == expected) << text.size() << " bytes";
        const Outcome deciphered = Run({"-d", "-k", program.Path("key")}, enciphered.output);
        ASSERT_EQ(deciphered.status, 0) << deciphered.errors;
        EXPECT_TRUE(deciphered.output == text) << text.size() << " bytes";
        EXPECT_EQ(enciphered.errors, "");
        EXPECT_EQ(deciphered.errors, warning) << text.size() << " bytes";

        // The file-to-file form must give the same bytes as the pipe.
        program.Write("plain", text);
        ASSERT_EQ(Run({"-e", "-k", program.Path("key"), "-o", program.Path("cipher"), program.Path("plain")}).status,
                  0);
        EXPECT_TRUE(program.Read("cipher") == expected) << text.size() << " bytes";
    }
}

TEST_F(OptionsProgram, DecipheringIsLenientAndWarnsOnceAboutReducedCodes) {
    // The codes read are 999, 000, 700, 12 and 5, with the x skipped. The callback records each
    // reduction: 999 goes to 743, 487 and 231 (three), and 700 goes to 444 and 188 (two), giving
    // 5. The warning counts codes instead, so it says 2, the first being code 1.
    const std::string cipherText = "999 000\r\n700x12\r\n5";
    std::vector<int> reductions;
    const std::string expected =
        testing::Deciphered(cipherText, kKey, [&](int code, std::uint64_t) { reductions.push_back(code); });
    ASSERT_EQ(reductions.size(), 5u) << "999 is reduced three times, 700 twice";

    const Outcome warned = Run({"-d", "-k", program.Path("key")}, cipherText);
    EXPECT_EQ(warned.status, 0);
    EXPECT_TRUE(warned.output == expected);
    EXPECT_EQ(warned.errors, "ciphora: warning: 2 code(s) above 255 reduced by 256, the first of them code 1\n")
        << "codes are counted, not reductions";

    const Outcome quiet = Run({"-d", "-q", "-k", program.Path("key")}, cipherText);
    EXPECT_EQ(quiet.errors, "");
    EXPECT_TRUE(quiet.output == expected);

    // With --log, the warning is also written as a quoted entry into the named log. No
    // VbAppErrorLog.txt appears beside the program.
    const Outcome logged = Run({"-d", "--log", program.Path("my.log"), "-k", program.Path("key")}, cipherText);
    EXPECT_EQ(logged.status, 0);
    EXPECT_NE(program.Read("my.log").find("\"warning: 2 code(s) above 255"), std::string::npos);
    EXPECT_FALSE(program.Exists("VbAppErrorLog.txt")) << "no log beside the program in this form";
}

TEST_F(OptionsProgram, CipherTextCutShortWarnsAndTextWithoutACodeIsRefused) {
    const std::string whole = Enciphered("Dear Bob,\n");
    for (const std::size_t cut : {std::size_t{1}, std::size_t{2}}) {
        // Removing the final CR LF and `cut` more digits leaves the last code with 3 - cut digits:
        // for cut 1, "after 2 of its 3 digits".
        const std::string text = whole.substr(0, whole.size() - 2 - cut);  // the line break and digits off
        const Outcome outcome = Run({"-d", "-k", program.Path("key")}, text);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, "ciphora: warning: the cipher text ends inside a code, after " +
                                      std::to_string(3 - cut) + " of its 3 digits\n");
        EXPECT_EQ(Run({"-d", "-q", "-k", program.Path("key")}, text).errors, "");
    }
    // A text holding no code is refused with 65. Because the output names the input file itself,
    // the unchanged file also proves that nothing was opened for writing first.
    for (const std::string text : {"Dear Bob,\n", "12", "\r\n"}) {
        program.Write("letter.txt", text);
        const Outcome outcome =
            Run({"-d", "-k", program.Path("key"), "-o", program.Path("letter.txt"), program.Path("letter.txt")});
        EXPECT_EQ(outcome.status, 65);
        EXPECT_EQ(outcome.errors,
                  "ciphora: cannot read " + program.Path("letter.txt") + ": it is no cipher text, not a code in it\n");
        EXPECT_EQ(program.Read("letter.txt"), text) << "nothing is written";
    }
}

// A log that cannot be written is said on standard error and ends the run
// with 74, once the run's own work is done; a failure of the run itself
// keeps its own status.
// A failure ends a run with the same status whichever form of run meets it:
// one file, a file in place, or the check of -t.
TEST_F(OptionsProgram, EachFailureEndsWithItsStatusInEveryForm) {
    program.Write("words.cph", "no codes in here\n");
    program.WritePrivate("zero key", "000032209004188\n");
    struct Case {
        const char* failure;
        std::string keyFile;
        std::string operand;
        int status;
    };
    // Each failure must give the same status in all three forms. With both a refused key and an
    // input holding no code, 64 comes out, so the key fault is reported first.
    const Case cases[] = {
        {"missing input", program.Path("key"), program.Path("absent.cph"), 66},
        {"folder on the way missing", program.Path("key"), program.Path("absent/letter.cph"), 66},
        {"no cipher text", program.Path("key"), program.Path("words.cph"), 65},
        {"key refused", program.Path("zero key"), program.Path("words.cph"), 64},
        {"key file missing", program.Path("no key"), program.Path("words.cph"), 64},
    };
    const std::pair<const char*, std::vector<std::string>> forms[] = {
        {"one file", {"-d"}},
        {"in place", {"-d", "-i"}},
        {"check", {"-t"}},
    };
    for (const Case& c : cases) {
        for (const auto& [form, options] : forms) {
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), {"-k", c.keyFile, c.operand});
            const Outcome outcome = Run(arguments);
            EXPECT_EQ(outcome.status, c.status) << c.failure << ", " << form << ": " << outcome.errors;
            // Something must always be said, on standard error or, for -t, on standard output.
            EXPECT_NE(outcome.errors + outcome.output, "") << c.failure << ", " << form;
        }
    }
    // Even in place, the input survives and no deciphered "words" file appears.
    EXPECT_TRUE(program.Exists("words.cph"));
    EXPECT_FALSE(program.Exists("words"));
}

TEST_F(OptionsProgram, ALogThatCannotBeWrittenIsSaidAndEndsWith74) {
    std::filesystem::create_directory(program.Directory() / "folder");
    program.Write("cipher", "999\r\n");
    // One log path is an existing directory and the other lies in a missing directory, so neither
    // can be written. The output "plain" must still be written, the warning comes first, and the
    // status becomes 74. When the input is missing, its own 66 wins, but the log failure is still
    // reported.
    for (const std::string& log : {program.Path("folder"), program.Path("missing/my.log")}) {
        const Outcome outcome =
            Run({"-d", "--log", log, "-k", program.Path("key"), "-o", program.Path("plain"), program.Path("cipher")});
        EXPECT_EQ(outcome.status, 74) << log;
        EXPECT_EQ(outcome.errors.rfind("ciphora: warning: 1 code(s) above 255", 0), 0u) << outcome.errors;
        EXPECT_NE(outcome.errors.find("\nciphora: cannot write the log " + log + ": "), std::string::npos)
            << outcome.errors;
        EXPECT_TRUE(program.Exists("plain")) << "the run's own work is done";

        const Outcome missing = Run({"-d", "--log", log, "-k", program.Path("key"), program.Path("nothing")});
        EXPECT_EQ(missing.status, 66) << log;
        EXPECT_NE(missing.errors.find("ciphora: cannot write the log " + log + ": "), std::string::npos)
            << missing.errors;
    }
    // Enciphering gives no warning, so nothing is written to the log and the bad log path does no
    // harm.
    const Outcome quiet = Run({"-e", "--log", program.Path("folder"), "-k", program.Path("key")}, "text");
    EXPECT_EQ(quiet.status, 0) << "nothing to log, nothing failed";
}

TEST_F(OptionsProgram, TheKeyComesFromTheKeyFileElseTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> keyFile;      // written and named with -k
        std::optional<std::string> environment;  // CIPHORA_KEY
        int status;
        std::string error;
    };
    const std::string noKey = "ciphora: no key: give -k KEYFILE, set CIPHORA_KEY, or run ciphora on a terminal\n";
    const std::string badKey = "the key must be fifteen digits: five groups of three, each from 001 to 255\n";
    const std::string badFile = "ciphora: " + program.Path("case.key") + ": " + badKey;
    // The key file is trimmed of a UTF-8 mark, blanks, tabs, line breaks of any kind and trailing
    // empty lines. A second key, a group of 000 or 256, a wrong digit count or an empty file is
    // refused with 64. CIPHORA_KEY is used only when no -k is given.
    const Case cases[] = {
        {"file with LF", std::string(kKey) + "\n", {}, 0, ""},
        {"file with CR LF", std::string(kKey) + "\r\n", {}, 0, ""},
        {"file with CR alone", std::string(kKey) + "\r", {}, 0, ""},
        {"file without a line break", kKey, {}, 0, ""},
        {"blanks around, read as the command line reads", "  " + std::string(kKey) + "  \n", {}, 0, ""},
        {"as Notepad saves it: a UTF-8 mark", "\xEF\xBB\xBF" + std::string(kKey) + "\r\n", {}, 0, ""},
        {"a trailing tab", std::string(kKey) + "\t\n", {}, 0, ""},
        {"empty lines after it", std::string(kKey) + "\n\n\r\n", {}, 0, ""},
        {"two keys", std::string(kKey) + "\n" + kKey + "\n", {}, 64, badFile},
        {"a group of 000", "000032209004188\n", {}, 64, badFile},
        {"a group of 256", "117256209004188\n", {}, 64, badFile},
        {"fourteen digits", "11703220900418\n", {}, 64, badFile},
        {"an empty file", "", {}, 64, badFile},
        {"the environment", {}, kKey, 0, ""},
        {"a bad environment", {}, "12", 64, "ciphora: CIPHORA_KEY: " + badKey},
        {"the file before the environment", std::string(kKey) + "\n", "12", 0, ""},
        {"no key anywhere, no terminal", {}, {}, 64, noKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "old" is written before each case, so the final comparison shows whether the run wrote
        // anything.
        program.Write("output", "old");
        std::vector<std::string> arguments{"-e", "-o", program.Path("output")};
        if (c.keyFile) {
            program.WritePrivate("case.key", *c.keyFile);
            arguments.insert(arguments.end(), {"-k", program.Path("case.key")});
        }
        RunOptions options;
        if (c.environment) options.environment = {{"CIPHORA_KEY", *c.environment}};
        const Outcome outcome = Run(arguments, "plain text", options);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.errors, c.error);
        // A refused key writes nothing.
        EXPECT_EQ(program.Read("output"), c.status == 0 ? Enciphered("plain text") : "old");
    }
    // A key file that cannot be opened ends with 64, the usage status, with the system's reason
    // appended.
    const Outcome missing = Run({"-e", "-k", program.Path("missing.key")}, "text");
    EXPECT_EQ(missing.status, 64);
    EXPECT_EQ(missing.errors, "ciphora: cannot read the key file " + program.Path("missing.key") + ": " +
                                  testing::SystemWords(testing::SystemFailure::NoSuchFile) + "\n");
}

TEST_F(OptionsProgram, TheKeyFromStandardInputWhenTheInputIsAFile) {
    program.Write("plain", "plain text");
    // With "-k -" the key is read from standard input, allowed here because the text comes from a
    // named file.
    const Outcome keyed = Run({"-e", "-k", "-", "-o", program.Path("cipher"), program.Path("plain")}, kKey);
    EXPECT_EQ(keyed.status, 0) << keyed.errors;
    EXPECT_EQ(program.Read("cipher"), Enciphered("plain text"));

    // With no operand, or "-" as operand, the input would also be standard input, so both runs are
    // refused before any output.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-e", "-k", "-"}, std::vector<std::string>{"-d", "-k", "-", "-"}}) {
        const Outcome refused = Run(arguments, std::string(kKey) + "\n");
        EXPECT_EQ(refused.status, 64);
        EXPECT_EQ(refused.errors,
                  "ciphora: the key and the input cannot both come from standard input (see ciphora --help)\n");
        EXPECT_EQ(refused.output, "");
    }
}

TEST_F(OptionsProgram, AnOutputOrALogThatIsTheKeyFileIsRefused) {
    program.Write("plain", "plain text");
    // The "/./" spelling names the same file by a different string, so the program must compare
    // the files themselves, not the path text.
    const std::string sameFile = (program.Directory() / "." / "key").string();
    for (const std::string& output : {program.Path("key"), sameFile}) {
        const Outcome outcome = Run({"-e", "-k", program.Path("key"), "-o", output, program.Path("plain")});
        EXPECT_EQ(outcome.status, 64) << output;
        EXPECT_EQ(outcome.errors, "ciphora: the output " + output + " is the key file; it would lose the key\n");
        EXPECT_EQ(program.Read("key"), std::string(kKey) + "\n");

        // The log gets the same guard, and in-place mode leaves "plain" untouched.
        const Outcome logged = Run({"-e", "-i", "-k", program.Path("key"), "--log", output, program.Path("plain")});
        EXPECT_EQ(logged.status, 64) << output;
        EXPECT_EQ(logged.errors, "ciphora: the log " + output + " is the key file; it would lose the key\n");
        EXPECT_EQ(program.Read("key"), std::string(kKey) + "\n");
        EXPECT_EQ(program.Read("plain"), "plain text");
    }
}

TEST_F(OptionsProgram, AnOutputFileIsWrittenWholeOrNotAtAll) {
    program.Write("out", "old");
    // A missing input ends with 66 before "out" is touched.
    const Outcome missing = Run({"-e", "-k", program.Path("key"), "-o", program.Path("out"), program.Path("nothing")});
    EXPECT_EQ(missing.status, 66);
    EXPECT_EQ(missing.errors, "ciphora: cannot open " + program.Path("nothing") + ": " +
                                  testing::SystemWords(testing::SystemFailure::NoSuchFile) + "\n");

    program.Write("plain", RandomBytes(100000, 3));
    std::filesystem::permissions(program.Path("out"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    RunOptions unprivileged;
    unprivileged.unprivileged = true;
    unprivileged.environment = {{"CIPHORA_KEY", kKey}};
    const Outcome readOnly = Run({"-e", "-o", program.Path("out"), program.Path("plain")}, "", unprivileged);
    // Write permission is given back right after the run, before the expectations.
    std::filesystem::permissions(program.Path("out"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(readOnly.status, 73);
    EXPECT_EQ(readOnly.errors, "ciphora: cannot write " + program.Path("out") + ": " +
                                   testing::SystemWords(testing::SystemFailure::AccessDenied) + "\n");
    EXPECT_EQ(program.Read("out"), "old");

    // The input and the output may be the same file.
    ASSERT_EQ(Run({"-e", "-k", program.Path("key"), "-o", program.Path("plain"), program.Path("plain")}).status, 0);
    ASSERT_EQ(Run({"-d", "-k", program.Path("key"), "-o", program.Path("plain"), program.Path("plain")}).status, 0);
    EXPECT_EQ(program.Read("plain"), RandomBytes(100000, 3));
    for (const std::string& name : program.Entries()) EXPECT_EQ(name.find(".ciphora-"), std::string::npos) << name;
}

TEST_F(OptionsProgram, AWriteFailureHalfWayKeepsTheOldFile) {
    SKIP_ON_WINDOWS("Windows has no per-process limit on the size of the files a process writes");
    program.Write("out", "old");
    RunOptions limited;
    // 100000 bytes is far below the enciphered 1 MiB input, so the write fails part way through;
    // the old "out" must survive and the status is 73.
    limited.fileSizeLimit = 100000;
    const Outcome outcome =
        Run({"-e", "-k", program.Path("key"), "-o", program.Path("out")}, RandomBytes(1u << 20, 4), limited);
    EXPECT_EQ(outcome.status, 73);
    EXPECT_EQ(outcome.errors, "ciphora: cannot write " + program.Path("out") + ": File too large\n");
    EXPECT_EQ(program.Read("out"), "old");
}

TEST_F(OptionsProgram, AStandardOutputThatFailsIsReportedIncomplete) {
    SKIP_ON_WINDOWS("Windows has no always-full device to write to");
    RunOptions full;
    // Every write to /dev/full fails with "No space left on device", so the output is reported as
    // incomplete, with 73.
    full.standardOutput = "/dev/full";
    const Outcome outcome = Run({"-e", "-k", program.Path("key")}, "text", full);
    EXPECT_EQ(outcome.status, 73);
    EXPECT_EQ(outcome.errors,
              "ciphora: cannot write standard output: No space left on device; the output is incomplete\n");
}

TEST_F(OptionsProgram, WindowsDeviceNamesAreWrittenNotReplaced) {
#ifndef _WIN32
    GTEST_SKIP() << "device names are a Windows matter; POSIX devices are tested with the other special targets";
#endif
    program.Write("plain", "plain text");
    // "NUL" and "nul.txt" are written to as devices. The entry list below shows that no such file
    // was made in their place.
    for (const std::string& device : {std::string("NUL"), program.Path("nul.txt")}) {
        const Outcome outcome = Run({"-e", "-k", program.Path("key"), "-o", device, program.Path("plain")});
        EXPECT_EQ(outcome.status, 0) << device << ": " << outcome.errors;
    }
    EXPECT_EQ(program.Entries(), (std::vector<std::string>{BatchProgram::kExecutableName, "key", "plain", "stdin"}));
}

TEST_F(OptionsProgram, HelpVersionAndRefusals) {
    for (const char* help : {"-h", "--help"}) {
        const Outcome outcome = Run({help});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(testing::WithPlainLineEnds(outcome.output), HelpText()) << help;
    }
    for (const char* version : {"-V", "--version"}) {
        const Outcome outcome = Run({version});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(testing::WithPlainLineEnds(outcome.output), VersionText(CIPHORA_VERSION)) << version;
        // rfind(prefix, 0) == 0 tests that the version text begins with "ciphora" and the version.
        EXPECT_EQ(testing::WithPlainLineEnds(outcome.output).rfind("ciphora " CIPHORA_VERSION "\n", 0), 0u)
            << outcome.output;
    }
    // A key given on the command line is refused with 64 before anything is written.
    const Outcome refused = Run({"-e", "--key", kKey});
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(refused.errors,
              "ciphora: the key is never taken from the command line, where others can read it; use -k KEYFILE or "
              "CIPHORA_KEY (see ciphora --help)\n");
    EXPECT_EQ(refused.output, "");
}

// Every kernel path this processor has, forced through the environment,
// gives the same cipher text in the whole program, and --version names it;
// a path it lacks, or an unknown name, leaves the fastest one in use.
TEST_F(OptionsProgram, ForcedKernelPathsGiveTheSameCipherText) {
    // Whole lines and a short one, parallel blocks, runs of C3..C5 crossed.
    const std::string text = RandomBytes((9u << 20) + 7, 12);
    // Every kernel path must give exactly these bytes, computed in-process.
    const std::string expected = Enciphered(text);
    for (const char* name : {"scalar", "avx2", "avx512", "fastest"}) {
        const std::optional<KernelPath> named = KernelPathNamed(name);
        // The kernel expected in use is the named one when it exists and the processor has it,
        // else BestKernelPath, which covers "fastest" and any name KernelPathNamed does not know.
        const KernelPath used = named && IsAvailable(*named) ? *named : BestKernelPath();
        RunOptions options;
        options.environment = {{kKernelPathVariable, name}};
        const Outcome version = Run({"--version"}, "", options);
        EXPECT_NE(version.output.find("cipher kernel: " + std::string(KernelPathName(used)) + " ("), std::string::npos)
            << name << ": " << version.output;

        const Outcome enciphered = Run({"-e", "-k", program.Path("key")}, text, options);
        ASSERT_EQ(enciphered.status, 0) << enciphered.errors;
        EXPECT_TRUE(enciphered.output == expected) << name;
        const Outcome deciphered = Run({"-d", "-k", program.Path("key")}, enciphered.output, options);
        ASSERT_EQ(deciphered.status, 0) << deciphered.errors;
        EXPECT_TRUE(deciphered.output == text) << name;
    }
}

// The described command line begins with a letter; a first argument with "-"
// is the options form, and nothing else changes.
TEST_F(OptionsProgram, TheDescribedCommandLineIsUntouched) {
    program.Write("input.txt", "plain text");
    // With no leading "-", the argument is the described form: "ENC" and the key encipher
    // input.txt into output.txt and print nothing.
    const Outcome legacy = program.Run({"ENC" + std::string(kKey)});
    EXPECT_EQ(legacy.status, 0);
    EXPECT_EQ(program.Read("output.txt"), Enciphered("plain text"));
    EXPECT_EQ(legacy.output, "");
    // "X-e" does not begin with "-", so it is read in the described form. It is refused with 64,
    // and its message goes to the program's log, not standard error.
    const Outcome refused = program.Run({"X-e"});
    EXPECT_EQ(refused.status, 64);
    EXPECT_EQ(program.LogMessages().back(),
              "Incorrect Key - should be in the form of ENC123456789012345 or DENC123456789012345 - 15 digits in "
              "length");
}

}  // namespace
}  // namespace ciphora
