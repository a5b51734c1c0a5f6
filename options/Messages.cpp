#include "Messages.h"

#include <cstdio>
#include <ctime>

#include "support/LogFile.h"
#include "support/RuntimeError.h"
#include "text/Text.h"

namespace ciphora {

void ShowOnStandardError(std::string_view text) {
    // Nothing is left to tell when standard error fails.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
    static_cast<void>(std::fflush(stderr));
}

void Messages::Say(const std::string& message) {
    // Whatever a message quotes, it stays one line, the same here and in the log.
    const std::string line = OneLine(message);
    ShowOnStandardError("ciphora: " + line + "\n");
    if (!logFile_ || logFailed_) return;
    try {
        LogFile::OpenRegular(*logFile_).Append(line, LocalCalendarTime(std::time(nullptr)));
    } catch (const RuntimeError& error) {
        logFailed_ = true;
        ShowOnStandardError("ciphora: cannot write the log " + ShownName(*logFile_) + ": " + error.SystemText() + "\n");
    }
}

}  // namespace ciphora
