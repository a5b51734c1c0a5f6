// The program's outputs that are no regular files: FIFOs, devices, its own
// standard output by name, and readers that stop early.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>

#include "common/BatchProgram.h"
#include "common/KeyedCipher.h"

namespace ciphora {
namespace {

using testing::BatchProgram;
using testing::Enciphered;
using testing::Outcome;
using testing::RandomBytes;
using testing::RunOptions;

// Runs the built program against outputs that are no regular files and checks its status, its
// standard error, its log and what is left on disk. The OutputTargets fixture makes a private key,
// a short letter and a FIFO in the program's folder. ReadingTheFifo reads the FIFO on a thread of
// its own while a run writes to it, and Finished frees that reader if the run never opened the
// FIFO. LogTargets adds a tree to encipher, plus WithoutAReader, which lets a run that is waiting
// in its open of the FIFO go on by opening it for reading now and then.
constexpr const char* kKey = testing::kTestKey;

class OutputTargets : public ::testing::Test {
protected:
    OutputTargets() {
        program.WritePrivate("key", std::string(kKey) + "\n");
        program.Write("letter.txt", "Dear Bob,\n");
        EXPECT_EQ(::mkfifo(program.Path("fifo").c_str(), 0600), 0);
    }
    // Enciphers letter.txt with the key file into `output`; `options` passes redirections of
    // standard input or output on to Run.
    Outcome Encipher(const std::string& output, const RunOptions& options = {}) const {
        return program.Run({"-e", "-k", program.Path("key"), "-o", output, program.Path("letter.txt")}, options);
    }
    // Everything the FIFO passes on while `run` runs.
    template <typename Run>
    std::pair<Outcome, std::string> ReadingTheFifo(Run run) const {
        // The reader must start first and on its own thread: opening a FIFO for reading blocks
        // until a writer opens it.
        std::future<std::string> reader =
            std::async(std::launch::async, [this] { return testing::ReadFile(program.Path("fifo")); });
        const Outcome outcome = run();
        return {outcome, Finished(reader)};
    }
    // What a reader of the FIFO got, once the program has ended. A program
    // that failed before opening the FIFO leaves the reader waiting for a
    // writer: one that opens and closes it ends that wait.
    std::string Finished(std::future<std::string>& reader) const {
        // Polls every 20 ms. A nonblocking open of a FIFO for writing fails while nobody has it
        // open for reading, so it succeeds only when the reader is waiting, and closing it at once
        // gives that reader end of file. While the program still holds the FIFO open, an extra
        // writer that opens and closes changes nothing the reader gets.
        while (reader.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            const int writer = ::open(program.Path("fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        return reader.get();
    }
    // create_symlink stores `to` as given, so a relative target resolves against the program's
    // folder, not the test's working directory.
    void Link(const std::string& name, const std::string& to) const {
        std::filesystem::create_symlink(to, program.Directory() / name);
    }

    BatchProgram program;
};

TEST_F(OutputTargets, FifosAndLinksToThemAreWrittenNotReplaced) {
    Link("to-fifo", "fifo");
    // After each run the FIFO must still be a FIFO, which shows the output was opened and written,
    // not replaced by a new regular file.
    for (const std::string name : {"fifo", "to-fifo"}) {
        const auto [outcome, received] = ReadingTheFifo([&] { return Encipher(program.Path(name)); });
        EXPECT_EQ(outcome.status, 0) << name << ": " << outcome.errors;
        EXPECT_EQ(received, Enciphered("Dear Bob,\n")) << name;
        EXPECT_TRUE(std::filesystem::is_fifo(program.Path("fifo"))) << name;
    }
}

TEST_F(OutputTargets, TheDescribedFormWritesThroughAnOutputLinkedToAFifo) {
    program.Write("input.txt", "Dear Bob,\n");
    Link("output.txt", "fifo");
    // The single argument joins the command word to the key, and the test puts input.txt and a
    // link named output.txt in the program's folder; the letter must come out of the FIFO with the
    // link left in place.
    const auto [outcome, received] = ReadingTheFifo([&] { return program.Run({"ENC" + std::string(kKey)}); });
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(received, Enciphered("Dear Bob,\n"));
    EXPECT_TRUE(std::filesystem::is_fifo(program.Path("fifo")));
    EXPECT_TRUE(std::filesystem::is_symlink(program.Path("output.txt")));
}

TEST_F(OutputTargets, TheDescribedFormRefusesAnInputThatIsAFifo) {
    // Nobody ever writes to the FIFO here, so a blocking open of it for reading would never
    // return; status 65 shows the input was turned down before any such open.
    for (const auto& [command, input] : {std::pair<std::string, std::string>{"ENC", "input.txt"},
                                         std::pair<std::string, std::string>{"DENC", "output.txt"}}) {
        // create_symlink fails when the name already exists, so any earlier file under that name
        // is removed first.
        std::filesystem::remove(program.Path(input));
        Link(input, "fifo");
        const Outcome outcome = program.Run({command + kKey});
        EXPECT_EQ(outcome.status, 65) << command;
        EXPECT_EQ(program.LogMessages().back(), "Error loading file to RichTextBox: " + program.Path(input));
        std::filesystem::remove(program.Path(input));
    }
}

// The output link leads to the key file itself: status 64 and an unchanged key show it was refused
// before anything was written.
TEST_F(OutputTargets, AKeyFileLinkedAsOutputIsRefused) {
    Link("key-link", "key");
    const Outcome outcome = Encipher(program.Path("key-link"));
    EXPECT_EQ(outcome.status, 64);
    EXPECT_EQ(program.Read("key"), std::string(kKey) + "\n");
}

TEST_F(OutputTargets, StandardOutputByAnyOfItsNames) {
    Link("to-stdout", "/proc/self/fd/1");
    // A link to /proc/self/fd/1 resolves in whichever process opens it, so it leads to the
    // program's own standard output, not the test's.
    for (const std::string& name :
         std::vector<std::string>{"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", program.Path("to-stdout")}) {
        const Outcome outcome = Encipher(name);
        EXPECT_EQ(outcome.status, 0) << name << ": " << outcome.errors;
        EXPECT_EQ(outcome.output, Enciphered("Dear Bob,\n")) << name;
    }
    // The dash must mean standard output and never leave a file named "-" behind.
    EXPECT_FALSE(program.Exists("-"));
    EXPECT_TRUE(std::filesystem::is_symlink(program.Path("to-stdout")));
}

TEST_F(OutputTargets, DevicesAreWrittenAndAFullOneFails) {
    // Making device nodes needs root; other users skip the test instead of failing it.
    if (::geteuid() != 0) GTEST_SKIP() << "only root may make device nodes";
    ASSERT_EQ(::mknod(program.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(program.Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    Link("to-full", "full");
    EXPECT_EQ(Encipher(program.Path("null")).status, 0);
    for (const std::string name : {"full", "to-full"}) {
        const Outcome outcome = Encipher(program.Path(name));
        // The node and a link to it both fail with 73, and the message adds the system's words for
        // the error.
        EXPECT_EQ(outcome.status, 73) << name;
        EXPECT_EQ(outcome.errors, "ciphora: cannot write " + program.Path(name) +
                                      ": No space left on device; the output is incomplete\n");
    }
    // A device is never opened as the log.
    const Outcome logged = program.Run({"-e", "--log", program.Path("full"), "-k", program.Path("key"), "nothing"});
    EXPECT_EQ(logged.status, 66) << "the missing input's status, not the log's";
    EXPECT_NE(logged.errors.find("ciphora: cannot write the log " + program.Path("full") + ": is not a regular file\n"),
              std::string::npos)
        << logged.errors;
    for (const std::string name : {"null", "full"}) EXPECT_TRUE(std::filesystem::is_character_file(program.Path(name)));
}

// A reader that has what it wanted ends the run as it ends cat: by SIGPIPE,
// without a word. The decipher side of a pipe stops the same way.
TEST_F(OutputTargets, AReaderThatStopsEarlyEndsTheRunQuietly) {
    // 4u << 20 is 4,194,304 bytes, far more than the reader's 100 bytes plus what the pipe can
    // buffer, so the program is still writing when the reader closes its end.
    const std::string text = RandomBytes(4u << 20, 21);
    program.Write("big.cph", Enciphered(text));
    for (const char* action : {"-e", "-d"}) {
        std::future<std::string> reader = std::async(std::launch::async, [this] {
            // This open blocks until the program opens the FIFO as its standard output; after one
            // read of up to 100 bytes the reader closes, and further writes raise SIGPIPE in the
            // writer.
            const int fifo = ::open(program.Path("fifo").c_str(), O_RDONLY);
            std::string head(100, '\0');
            // read returns -1 on failure; max turns that into an empty head rather than a huge
            // size.
            head.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fifo, head.data(), head.size()))));
            ::close(fifo);
            return head;
        });
        RunOptions options;
        options.standardOutput = program.Path("fifo");
        const std::string input = program.Path(std::string(action) == "-e" ? "letter.txt" : "big.cph");
        // letter.txt is rewritten before each run, so -e enciphers the 4 MiB text and -d deciphers
        // big.cph, which holds that same text enciphered.
        program.Write("letter.txt", text);
        const Outcome outcome = program.Run({action, "-k", program.Path("key"), input}, options);
        EXPECT_EQ(outcome.status, 128 + SIGPIPE) << action;
        EXPECT_EQ(outcome.errors, "") << action;
        // Finished also frees a reader whose open never met the program, so a failing run cannot
        // hang the test.
        EXPECT_FALSE(Finished(reader).empty());
    }
}

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // 07777 keeps the permission, set-id and sticky bits and drops the file-type bits, so a
    // regular file of mode 0600 compares equal to 0600.
    return info.st_mode & 07777;
}

// A deciphered letter is never readable by others when its source was not.
TEST_F(OutputTargets, ANewOutputIsAsPrivateAsItsInputAndAReplacedOneKeepsItsMode) {
    ::chmod(program.Path("letter.txt").c_str(), 0600);
    // letter.txt was made 0600, and the new output must take that mode.
    ASSERT_EQ(Encipher(program.Path("new.cph")).status, 0);
    EXPECT_EQ(ModeOf(program.Path("new.cph")), 0600u);

    program.Write("kept.cph", "old");
    ::chmod(program.Path("kept.cph").c_str(), 0664);
    ASSERT_EQ(Encipher(program.Path("kept.cph")).status, 0);
    EXPECT_EQ(ModeOf(program.Path("kept.cph")), 0664u);

    RunOptions fromPipe;
    fromPipe.standardInput = program.Path("letter.txt");
    // From standard input there is no source mode to copy, so the mask decides: under umask 022 a
    // file created with 0666 comes out 0644. The old mask is put back right after the run.
    const mode_t mask = ::umask(022);
    ASSERT_EQ(program.Run({"-e", "-k", program.Path("key"), "-o", program.Path("piped.cph")}, fromPipe).status, 0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(program.Path("piped.cph")), 0644u) << "the mode new files get";
}

TEST_F(OutputTargets, MessagesUseTheSystemsWords) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    const std::string key = program.Path("key");
    const std::string folder = program.Directory().string();
    // Each case gives the arguments, the expected status, and the message that follows "ciphora:
    // ", ending in the system's text for the error.
    const Case cases[] = {
        {{"-e", "-k", key, program.Path("missing")},
         66,
         "cannot open " + program.Path("missing") + ": No such file or directory"},
        {{"-e", "-k", key, folder}, 65, "cannot open " + folder + ": Is a directory"},
        {{"-e", "-k", key, "-o", folder, program.Path("letter.txt")},
         73,
         "cannot write " + folder + ": Is a directory"},
        {{"-e", "-k", program.Path("nokey"), program.Path("letter.txt")},
         64,
         "cannot read the key file " + program.Path("nokey") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = program.Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.error;
        EXPECT_EQ(outcome.errors, "ciphora: " + c.error + "\n");
    }
}

// A name cannot forge a log entry or put control characters on the terminal.
TEST_F(OutputTargets, NamesWithLineBreaksAndQuotesStayOnOneLine) {
    // The name holds quotes, CR LF pairs, a fake timestamp and a terminal escape sequence; no file
    // has that name, so the run fails and prints it.
    const std::string name = program.Path("forged\"\r\n\"x 01.01.2026 00:00:00\"\r\n\x1b[2J");
    const Outcome outcome = program.Run({"-e", "--log", program.Path("my.log"), "-k", program.Path("key"), name});
    EXPECT_EQ(outcome.status, 66);
    // Quotes become backslash-quote, CR and LF become backslash-r and backslash-n, and the escape
    // byte becomes \x1b.
    const std::string shown = program.Path("forged\\\"\\r\\n\\\"x 01.01.2026 00:00:00\\\"\\r\\n\\x1b[2J");
    EXPECT_EQ(outcome.errors, "ciphora: cannot open " + shown + ": No such file or directory\n");
    const std::string log = program.Read("my.log");
    // A single newline in the log shows that the name's line breaks did not start new entries.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // rfind from position 0 matches only at the start, so the entry must begin with the quoted
    // message followed by a space.
    EXPECT_EQ(log.rfind("\"cannot open " + shown + ": No such file or directory ", 0), 0u) << log;
}

// Bytes that are no UTF-8, and the control characters of UTF-8, are escaped
// too: an 8-bit terminal takes \x9b for an escape sequence; letters of
// every script stay as they are.
TEST_F(OutputTargets, NamesWithEightBitControlsAreEscaped) {
    // The cases are a lone byte that is no UTF-8, the UTF-8 form of that same control, a multibyte
    // sequence cut short, and letters that must pass unchanged. The literals are split after hex
    // escapes because \x takes every hex digit that follows it.
    const std::pair<std::string, std::string> cases[] = {
        {"raw\x9b"
         "2J",
         "raw\\x9b2J"},
        {"coded\xc2\x9b"
         "2J",
         "coded\\xc2\\x9b2J"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xce\xba\xce\xb1",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xce\xba\xce\xb1"},
    };
    for (const auto& [name, shown] : cases) {
        const Outcome outcome = program.Run({"-e", "-k", program.Path("key"), program.Path(name)});
        EXPECT_EQ(outcome.errors, "ciphora: cannot open " + program.Path(shown) + ": No such file or directory\n");
    }
}

// The log of a run over folders that others may write in: another user's
// link, FIFO or device under the log's name is refused, said, and ends the
// run with 74, and the run's own work is done all the same.
class LogTargets : public OutputTargets {
protected:
    // done.cph is skipped with a notice, so every run has a message for the log; victim is a file
    // that no log link may reach.
    LogTargets() {
        std::filesystem::create_directory(program.Directory() / "tree");
        program.Write("tree/a.txt", "Dear Bob,\n");
        // Passed over with a notice: a message for the log.
        program.Write("tree/done.cph", Enciphered("Dear Alice,\n"));
        program.Write("victim", "precious\n");
    }
    Outcome EncipherTree(const std::string& log, const RunOptions& options = {}) const {
        return program.Run({"-e", "-i", "-r", "-k", program.Path("key"), "--log", log, program.Path("tree")}, options);
    }
    void ExpectWorkDone(const std::string& log) const {
        EXPECT_FALSE(program.Exists("tree/a.txt")) << log;
        EXPECT_EQ(program.Read("tree/a.txt.cph"), Enciphered("Dear Bob,\n")) << log;
    }
    // Runs `run` while nobody reads the FIFO, and what the FIFO passed on.
    // A run that waits for a reader is given one now and then, so that it
    // ends, and fails.
    template <typename Run>
    std::pair<Outcome, std::string> WithoutAReader(Run run) const {
        // A nonblocking open of a FIFO for reading succeeds with or without a writer and lets a
        // writer blocked in its open go on; the loop drains what is buffered until end of file or
        // until no data is waiting.
        std::future<Outcome> running = std::async(std::launch::async, run);
        std::string received;
        while (running.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            const int reader = ::open(program.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
            char bytes[256];
            for (ssize_t got = 0; reader >= 0 && (got = ::read(reader, bytes, sizeof bytes)) > 0;)
                received.append(bytes, static_cast<std::size_t>(got));
            if (reader >= 0) ::close(reader);
        }
        return {running.get(), received};
    }
    std::string Notice() const { return program.Path("tree/done.cph") + ": already ends in .cph; skipped"; }
};

TEST_F(LogTargets, ALinkIsNeverWrittenThrough) {
    Link("to-victim", program.Path("victim"));
    Link("dangling", program.Path("made-by-root"));
    for (const std::string name : {"to-victim", "dangling"}) {
        // Each pass restores a.txt and removes its output so that the work is redone and checked
        // again.
        program.Write("tree/a.txt", "Dear Bob,\n");
        std::filesystem::remove(program.Path("tree/a.txt.cph"));
        const Outcome outcome = EncipherTree(program.Path(name));
        EXPECT_EQ(outcome.status, 74) << name << ": " << outcome.errors;
        EXPECT_EQ(outcome.errors, "ciphora: " + Notice() + "\nciphora: cannot write the log " + program.Path(name) +
                                      ": is a link; a log is never written through one\n")
            << name;
        ExpectWorkDone(name);
        EXPECT_TRUE(std::filesystem::is_symlink(program.Path(name))) << name;
    }
    EXPECT_EQ(program.Read("victim"), "precious\n");
    EXPECT_FALSE(program.Exists("made-by-root"));
}

TEST_F(LogTargets, AFifoIsRefusedWithOrWithoutAReader) {
    const auto run = [this] { return EncipherTree(program.Path("fifo")); };
    for (const bool reader : {false, true}) {
        program.Write("tree/a.txt", "Dear Bob,\n");
        std::filesystem::remove(program.Path("tree/a.txt.cph"));
        // Without a reader the run may wait in its open of the FIFO, which WithoutAReader frees;
        // in both cases the log must be refused before a byte reaches the FIFO.
        const auto [outcome, received] = reader ? ReadingTheFifo(run) : WithoutAReader(run);
        EXPECT_EQ(outcome.status, 74) << reader << ": " << outcome.errors;
        EXPECT_EQ(outcome.errors, "ciphora: " + Notice() + "\nciphora: cannot write the log " + program.Path("fifo") +
                                      ": is not a regular file\n")
            << reader;
        EXPECT_EQ(received, "") << reader;
        ExpectWorkDone("fifo");
        EXPECT_TRUE(std::filesystem::is_fifo(program.Path("fifo")));
    }
}

// A name with a carriage return, which a log reader would take for the
// start of a line, is one escaped line in the log as on standard error.
TEST_F(LogTargets, ANameWithACarriageReturnIsOneLineInTheLog) {
    // The name ends in .cph, so the run skips it with a notice carrying the name, carriage return
    // included.
    program.Write("tree/x.cph\r\"forged 01.01.2026 00:00:00\".cph", "forged");
    const Outcome outcome = EncipherTree(program.Path("my.log"));
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    const std::string shown =
        program.Path("tree/x.cph\\r\\\"forged 01.01.2026 00:00:00\\\".cph") + ": already ends in .cph; skipped";
    EXPECT_NE(outcome.errors.find("ciphora: " + shown + "\n"), std::string::npos) << outcome.errors;
    const std::string log = program.Read("my.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    // The name's carriage return appears escaped, so the raw carriage returns match the two line
    // breaks and none comes from the name.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 2) << log;
    EXPECT_NE(log.find("\"" + shown + " "), std::string::npos) << log;
    ExpectWorkDone("my.log");
}

}  // namespace
}  // namespace ciphora
