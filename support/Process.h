#pragma once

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

// Runs a program looked up on the search path: `arguments` begin with its
// name. Standard input and standard error are the caller's; standard output
// is caught into `output` when one is given. Returns the program's exit
// status (128 + the signal's number when a signal ended it); raises
// RuntimeError when it cannot be started.
int RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr);

}  // namespace ciphora
