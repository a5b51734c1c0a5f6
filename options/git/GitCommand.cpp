/*
 * Runs git as a child process and collects its standard output, trims line ends for one-line
 * answers, and formats the output lines and deviation notes that the git modes print.
 */
#include "GitCommand.h"

#include <cstdio>

#include "support/Process.h"

namespace ciphora {

std::optional<std::string> GitOutput(const std::vector<std::string>& arguments) {
    std::string output;
    std::vector<std::string> command{"git"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Any nonzero exit status counts as failure, and what output was captured is dropped.
    if (RunProgram(command, &output) != 0) return std::nullopt;
    return output;
}

std::optional<std::string> AskGit(const std::vector<std::string>& arguments) {
    std::optional<std::string> output = GitOutput(arguments);
    // Every trailing \n and \r goes, so an answer of "true\r\n" compares equal to "true".
    if (output)
        while (output->ends_with('\n') || output->ends_with('\r')) output->pop_back();
    return output;
}

void SayDone(const Options& options, const std::string& line) {
    if (!options.quiet) static_cast<void>(std::fputs((line + "\n").c_str(), stdout));
}

std::string WhereItDeparts(const CipherTextCheck& check) {
    const auto& deviation = check.FirstDeviation();
    return deviation ? " (line " + std::to_string(deviation->line) + ", column " + std::to_string(deviation->column) +
                           ": " + deviation->what + ")"
                     : std::string();
}

}  // namespace ciphora
