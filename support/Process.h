#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ciphora {

// The process as a console program meets it. One implementation per
// operating system.

// The arguments after the program's name, in UTF-8 on every system.
std::vector<std::string> ProcessArguments(int argc, char** argv);

// An output that passes the file size limit, or a pipe whose reader has
// gone, fails its write instead of ending the process, so that the failure
// can be told.
void LetWritesFail();

// Ends the run as a filter ends when the reader of its output has gone away:
// killed by SIGPIPE on POSIX systems, like cat. Windows has no such signal:
// there it returns, and the run ends with status 0.
void EndAsTheReaderLeft();

// The path of the running program's executable, absolute.
std::string ProgramPath();

// What a program run writes on its standard output, as it comes.
using OutputTaker = std::function<void(const char* data, std::size_t size)>;

// Runs a program looked up on the search path: `arguments` begin with its
// name. Standard input and standard error are the caller's; standard output
// is handed to `takeOutput` when there is one, else it is the caller's too.
// Returns the program's exit status (128 + the signal's number when a signal
// ended it); raises RuntimeError when it cannot be started. What
// `takeOutput` raises ends the program's output; the program is waited for,
// and the exception passed on.
int RunProgram(const std::vector<std::string>& arguments, const OutputTaker& takeOutput);

// The same, standard output caught into `output` when one is given.
inline int RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    if (output == nullptr) return RunProgram(arguments, OutputTaker());
    return RunProgram(arguments, [output](const char* data, std::size_t size) { output->append(data, size); });
}

// Sets a variable of this process's environment, which the programs it runs
// inherit; an empty value removes it.
void SetInheritedVariable(const std::string& name, const std::string& value);

}  // namespace ciphora
