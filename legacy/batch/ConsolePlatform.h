#pragma once

#include <string>
#include <vector>

#include "legacy/runtime/Platform.h"

namespace ciphora {

// The platform of the batch program run from a console: every logged
// message is shown on standard error as well. The command line is the
// arguments joined with single blanks on POSIX systems; on Windows it is the
// raw text that follows the program's name, as the system passed it, in the
// ANSI code page.
class ConsolePlatform : public Platform {
public:
    explicit ConsolePlatform(const std::vector<std::string>& arguments);

    std::string CommandLine() const override { return commandLine_; }
    void ShowLogMessage(std::string_view message) override;

private:
    std::string commandLine_;
};

}  // namespace ciphora
