/*
 * Writes log entries. FWriteLog first lets the current platform handle pending events two or three
 * times, then trims the message and shows it through the platform. It appends the trimmed message
 * with the local time to the given log file, or to the default one in the application directory.
 * Only a failure to open the log is swallowed, at the cost of a beep and the entry.
 * TrappedErrorMessage builds the text for an error caught by a procedure, and LogTrappedError
 * sends that text to the default log.
 */
#include "mdlFWriteLog.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "Platform.h"
#include "support/LogFile.h"
#include "support/RuntimeError.h"
#include "text/Text.h"

namespace ciphora {

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// Messages of the plain progress kinds skip the extra pass of event
// processing before the write; everything else gets it.
bool WantsExtraEventPass(std::string_view message) {
    // The first three markers are compared on an upper-cased copy, so they match in any case. The
    // others, including the leading "INFO", must match exactly as written. Because the checks run
    // in order, a message holding both later phrases gets no extra pass.
    const std::string upper = UpperCase(message);
    if (Contains(upper, "TRAPPED ERROR") || Contains(upper, "VERBINDUNG") || Contains(upper, "ILLEGAL")) return true;
    if (Contains(message, "noch nicht getan")) return false;
    if (Contains(message, "existiert nicht")) return true;
    return !message.starts_with("INFO");
}

}  // namespace

void FWriteLog(std::string_view message, std::string_view logPath) {
    Platform& platform = CurrentPlatform();
    platform.ProcessEvents();
    platform.ProcessEvents();
    if (WantsExtraEventPass(message)) platform.ProcessEvents();

    // The decision above uses the untrimmed message; what is shown and written is the trimmed one.
    const std::string_view text = TrimBlanks(message);
    platform.ShowLogMessage(text);

    const std::string path = IsBlank(logPath) ? AppFile(kDefaultLogName) : std::string(logPath);
    // The optional lets the try block cover only the open, so a RuntimeError from Append still
    // reaches the caller.
    std::optional<LogFile> log;
    try {
        log.emplace(LogFile::Open(path));
    } catch (const RuntimeError&) {
        platform.Beep();
        return;
    }
    log->Append(text, platform.LocalTime());
}

std::string TrappedErrorMessage(std::string_view owner, std::string_view procedure, std::int32_t number,
                                std::string_view description) {
    std::string message = "TRAPPED ERROR!: ";
    message += owner;
    message += '.';
    message += procedure;
    message += "-Error: ";
    message += std::to_string(number);
    if (!description.empty()) {
        message += ' ';
        message += description;
    }
    return message;
}

void LogTrappedError(std::string_view owner, std::string_view procedure, std::int32_t number,
                     std::string_view description) {
    // An empty path sends the entry to the default log in the application directory.
    FWriteLog(TrappedErrorMessage(owner, procedure, number, description), "");
}

}  // namespace ciphora
