/*
 * Runs the options form of the command line. RunOptions parses the arguments, prints help or the
 * version, and refuses a log that names the key file. It then builds Messages and dispatches
 * through Run to the chosen mode. Single-input -e and -d runs go through RunSingle, which refuses
 * an output that is the key file, obtains the key, opens the input and an Output, and runs one
 * pass through the cipher kernel. Each kind of failure is mapped to a message and a Failure value.
 * A failed log is folded into the status after the run.
 */
#include "OptionsMode.h"

#include <cstdio>
#include <optional>

#include "ExitStatus.h"
#include "InPlaceFiles.h"
#include "KeySource.h"
#include "Messages.h"
#include "Options.h"
#include "PassWarnings.h"
#include "TestMode.h"
#include "Version.h"
#include "options/git/GitModes.h"
#include "support/OutputFile.h"
#include "support/Process.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// The output of one input: the file -o names, else standard output ("-"
// names it too).
class Output {
public:
    // With no -o, or with "-o -", the output is standard output. Otherwise it is an OutputFile
    // built with the input's traits. Exactly one of file_ and standardOutput_ is set, which the
    // accessors below rely on.
    Output(const std::optional<std::string>& path, const NewFileTraits& traits) {
        if (!path || *path == "-") {
            standardOutput_.emplace(SystemFile::StandardOutput());
            return;
        }
        name_ = ShownName(*path);
        file_.emplace(*path, traits);
    }
    const std::string& Name() const { return name_; }
    ByteSink& Sink() { return file_ ? file_->Sink() : *standardOutput_; }
    // Standard output offers no positioned sink, so the pass gets nullptr there.
    PositionedSink* Positioned() { return file_ ? file_->Positioned() : nullptr; }
    // Whether what was written stays, whatever happens after.
    bool InPlace() const { return standardOutput_ || !file_->Replaces(); }
    // Meant only for after a pass that succeeded: it commits the file or closes standard output.
    void Finish() {
        if (file_)
            file_->Commit();
        else
            standardOutput_->Close();
    }

private:
    std::string name_ = "standard output";
    std::optional<OutputFile> file_;
    std::optional<StreamSink> standardOutput_;
};

// The key file as an output or the log would lose the key, and the text with it.
bool IsTheKeyFile(const Options& options, const std::optional<std::string>& written) {
    // "-" on either side is a stream, not a path, so it never matches. Otherwise the two paths are
    // compared with NameTheSameFile.
    return options.keyFile && written && *options.keyFile != "-" && *written != "-" &&
           NameTheSameFile(*options.keyFile, *written);
}

// One input (a file or standard input) into one output; how it failed, if
// it did.
std::optional<Failure> RunSingle(const Options& options, Messages& messages) {
    // This check comes before the key is sought, so a refused output never prompts on the
    // terminal.
    if (IsTheKeyFile(options, options.output)) {
        messages.Error("the output " + ShownName(*options.output) + " is the key file; it would lose the key");
        return Failure::CommandLine;
    }
    // The key is obtained before the input is opened or the output created, so a missing key
    // touches no file.
    const std::optional<CipherKey> key = ObtainKey(options, messages);
    if (!key) return Failure::Key;
    const std::string inputName = options.input == "-" ? "standard input" : ShownName(options.input);
    std::optional<PassInput> input;
    try {
        // The second argument is true only when deciphering.
        input.emplace(options.input, options.action == Options::Action::Decipher);
    } catch (const ReadFailure& failure) {
        messages.Error("cannot read " + inputName + ": " + failure.SystemText());
        return Failure::InputUnreadable;
    } catch (const RuntimeError& error) {
        messages.Error("cannot open " + inputName + ": " + error.SystemText());
        // OpeningFailure derives the Failure from the error, rather than always returning
        // InputUnreadable.
        return OpeningFailure(error);
    }
    std::optional<Output> output;
    try {
        // The output is created after the input so that it can take the input's traits. Only
        // WriteFailure is caught here.
        output.emplace(options.output, input->Traits(false));
    } catch (const WriteFailure& failure) {
        messages.Error("cannot write " + ShownName(*options.output) + ": " + failure.SystemText());
        return Failure::OutputUnwritten;
    }

    // The progress is sized by the input's size, and every path out of the pass calls Finish
    // before any message.
    RunProgress progress(options, input->Source().Size());
    const CipherKernel kernel(DefaultSubstitutionTables(), *key);
    // What an output written in place received so far is all there will be.
    const auto incomplete = [&] { return output->InPlace() ? "; the output is incomplete" : ""; };
    PassReport report;
    try {
        report =
            RunPass(kernel, DirectionOf(options),
                    {input->Source(), input->Positioned(), output->Sink(), output->Positioned()}, progress.From(0));
        // Finish sits inside the try, so a WriteFailure from committing or closing is handled like
        // one from the pass itself.
        output->Finish();
    } catch (const NoCipherText& failure) {
        progress.Finish();
        messages.Error("cannot read " + inputName + ": " + failure.SystemText());
        return Failure::InputUnreadable;
    } catch (const ReadFailure& failure) {
        progress.Finish();
        messages.Error("cannot read " + inputName + ": " + failure.SystemText() + incomplete());
        return Failure::InputUnreadable;
    } catch (const WriteFailure& failure) {
        progress.Finish();
        // When the reader of the output has gone, EndAsTheReaderLeft is called and no failure is
        // returned from here.
        if (IsReaderGone(failure.SystemError())) {
            EndAsTheReaderLeft();
            return std::nullopt;
        }
        messages.Error("cannot write " + output->Name() + ": " + failure.SystemText() + incomplete());
        return Failure::OutputUnwritten;
    }
    progress.Finish();
    // Warnings about the result come only after a complete pass, judged with the key used.
    WarnAbout(Judged(report, *key), "", messages);
    return std::nullopt;
}

// RunOptions answers Help and Version before calling Run, so in Run they fall through to a
// CommandLine failure.
RunStatus Run(const Options& options, Messages& messages) {
    switch (options.action) {
        case Options::Action::NewKey: return WriteNewKey(options.newKeyFile, messages);
        case Options::Action::Test: return RunTest(options, messages);
        case Options::Action::GitFilter: return RunGitFilter(options, messages);
        case Options::Action::GitSetup: return RunGitSetup(options, messages);
        case Options::Action::GitTextconv: return RunGitTextconv(options, messages);
        case Options::Action::GitMerge: return RunGitMerge(options, messages);
        case Options::Action::GitCheck: return RunGitCheck(options, messages);
        case Options::Action::Encipher:
        case Options::Action::Decipher: {
            // In-place runs handle their own many files. Every other -e or -d run has one input
            // and one output.
            if (options.inPlace) return RunInPlace(options, messages);
            RunStatus status;
            if (const std::optional<Failure> failed = RunSingle(options, messages)) status.Fail(*failed);
            return status;
        }
        case Options::Action::Help:
        case Options::Action::Version: break;
    }
    RunStatus refused;
    refused.Fail(Failure::CommandLine);
    return refused;
}

}  // namespace

bool IsOptionsCommandLine(const std::vector<std::string>& arguments) {
    // Any first argument starting with '-' selects this form, including "-" itself.
    return !arguments.empty() && arguments.front().starts_with('-');
}

int RunOptions(const std::vector<std::string>& arguments) {
    const ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.options) {
        // Messages does not exist yet at this point, so a refusal goes to standard error only and
        // is never logged.
        ShowOnStandardError("ciphora: " + parsed.refusal + "\n");
        return StatusOf(Failure::CommandLine);
    }
    const Options& options = *parsed.options;
    if (options.action == Options::Action::Help || options.action == Options::Action::Version) {
        const std::string text = options.action == Options::Action::Help ? HelpText() : VersionText(kVersion);
        // A negative result from fputs or a non-zero one from fflush means the text was not shown,
        // which gives HelpUnwritten.
        const bool shown = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return shown ? kExitDone : StatusOf(Failure::HelpUnwritten);
    }
    // Checked before Messages is built, since the first message said would otherwise append to the
    // key file.
    if (IsTheKeyFile(options, options.logFile)) {
        ShowOnStandardError("ciphora: the log " + ShownName(*options.logFile) +
                            " is the key file; it would lose the key\n");
        return StatusOf(Failure::CommandLine);
    }
    Messages messages(options.logFile, options.quiet);
    RunStatus status = Run(options, messages);
    // The run's own failure says more than the log's.
    if (messages.LogFailed()) status.Fail(Failure::LogUnwritten);
    return status.Status();
}

}  // namespace ciphora
