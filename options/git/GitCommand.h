#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cipher/CipherTextCheck.h"
#include "options/Options.h"

namespace ciphora {

// What the git modes share: asking git, saying what they did, and where
// a text departs from cipher text.

// git's answer on standard output, whole; nothing when git failed. Raises
// RuntimeError when git cannot be started.
std::optional<std::string> GitOutput(const std::vector<std::string>& arguments);

// The same, its line end taken off.
std::optional<std::string> AskGit(const std::vector<std::string>& arguments);

// A line of what a mode did, on standard output, unless -q.
void SayDone(const Options& options, const std::string& line);

// Where a finished check's text stops being the layout of cipher text, as
// " (line L, column C: what)"; nothing where it keeps it.
std::string WhereItDeparts(const CipherTextCheck& check);

}  // namespace ciphora
