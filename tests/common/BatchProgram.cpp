/*
 * Runs a private copy of the built batch program and reads back what it leaves. The constructor
 * copies the executable into its own temporary directory. Run starts that copy through
 * ChildProcess, with standard input, output and errors wired to files in a second scratch
 * directory, then waits and reads those files into an Outcome. LogMessages and Entries inspect the
 * program's directory afterwards.
 */
#include "BatchProgram.h"

#include <algorithm>
#include <thread>

#include "common/ChildProcess.h"

namespace ciphora::testing {

// Drops a CR only where an LF follows it, so a lone CR survives: "a\r\r\nb" becomes "a\r\nb".
std::string WithPlainLineEnds(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    return plain;
}

const std::string BatchProgram::kExecutableName = CIPHORA_EXECUTABLE_NAME;

BatchProgram::BatchProgram(const std::filesystem::path& base) : dir_(base) {
    std::filesystem::copy_file(CIPHORA_EXECUTABLE, dir_.Path() / kExecutableName);
    // Gives every user full access to the directory, so a child running under another user id can
    // still create files in it.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::all);
}

Outcome BatchProgram::Run(const std::vector<std::string>& arguments, const RunOptions& options) const {
    ChildOptions child;
    // With no input file given, an empty scratch file is written and used, so the program reaches
    // end of input at once instead of reading the test runner's input.
    child.inputPath = options.standardInput.empty() ? scratch_.File("nothing") : options.standardInput;
    if (options.standardInput.empty()) WriteFile(Utf8Path(child.inputPath), "");
    child.outputPath = options.standardOutput.empty() ? scratch_.File("stdout") : options.standardOutput;
    child.errorsPath = scratch_.File("stderr");
    // CIPHORA_KEY is removed first and the caller's changes are applied after it in order, so a
    // caller that sets CIPHORA_KEY overrides the removal.
    child.environment = {{"CIPHORA_KEY", std::nullopt}};
    child.environment.insert(child.environment.end(), options.environment.begin(), options.environment.end());
    child.fileSizeLimit = options.fileSizeLimit;
    child.unprivileged = options.unprivileged;
    child.measureMemory = options.measureMemory;
    // The options form reads separate arguments; the described form's
    // command line is given as it is typed.
    child.quoteArguments = !arguments.empty() && arguments.front().starts_with('-');
    ChildProcess program(dir_.File(kExecutableName), arguments, child);
    if (options.killAfter) {
        std::this_thread::sleep_for(*options.killAfter);
        program.Kill();
    }
    const ChildExit exit = program.Wait();
    // Output is read back only when it went to the scratch file; a caller that named its own file
    // reads it there.
    const std::string output = options.standardOutput.empty() ? ReadFile(Utf8Path(child.outputPath)) : "";
    return {exit.status, WithPlainLineEnds(ReadFile(Utf8Path(child.errorsPath))), exit.peakKiB, output};
}

std::vector<std::string> BatchProgram::LogMessages() const {
    std::vector<std::string> messages;
    const std::string log = Read("VbAppErrorLog.txt");
    for (std::size_t start = 0; start < log.size();) {
        const std::size_t end = log.find("\"\r\n", start);
        if (end == std::string::npos) break;
        // Each entry runs from start to a quote followed by CR LF, and the first character and the
        // last 20 before that quote are cut. An entry at 0 whose quote sits at 30 yields the 9
        // characters from 1 to 9.
        messages.push_back(log.substr(start + 1, end - start - 1 - 20));
        start = end + 3;
    }
    return messages;
}

std::vector<std::string> BatchProgram::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        names.push_back(Utf8Text(entry.path().filename()));
    // Sorted so the result does not depend on the order of the directory iteration.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ciphora::testing
