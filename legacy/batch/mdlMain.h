#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/CipherKey.h"
#include "legacy/reader/ErrorTrap.h"  // ErrTrapLevel, the program-wide switch of the reader's traps
#include "support/ExitStatuses.h"

namespace ciphora {

// What a command line asks for: one file operation with its key digits, or a
// refusal with its message and exit status.
struct BatchCommand {
    enum class Mode { Refused, Encipher, Decipher };
    Mode mode = Mode::Refused;
    std::string keyDigits;
    std::string refusal;
    int status = kExitDone;
};

// Decides a command line in the order prefix, length, presence of the input
// file (asked of `inputPresent` with "input.txt" or "output.txt"), key groups.
BatchCommand ReadCommandLine(std::string_view commandLine,
                             const std::function<bool(std::string_view inputName)>& inputPresent);

// The batch program: reads the command line, refuses it into the log or runs
// one encipherment ("ENC" + 15 key characters: input.txt into output.txt) or
// decipherment ("DENC" + 15 key characters: output.txt into input.txt) in
// the application directory. Returns the exit status.
int Main();

}  // namespace ciphora
