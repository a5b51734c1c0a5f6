/*
 * Opens a log for appending, polls for its lock, and writes one quoted, time-stamped entry,
 * closing the file after that single write.
 */
#include "LogFile.h"

#include <chrono>
#include <thread>

#include "RuntimeError.h"
#include "text/Text.h"

namespace ciphora {

namespace {

constexpr auto kLockPatience = std::chrono::seconds(2);
// With 5 ms pauses, about 400 tries fit in the two seconds.
constexpr auto kLockRetryPause = std::chrono::milliseconds(5);

std::string TimeStamp(const std::tm& time) {
    char text[32];
    // strftime gives 0, and so an empty stamp, if the text would not fit in 32 bytes.
    const std::size_t length = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &time);
    return std::string(text, length);
}

}  // namespace

LogFile LogFile::Open(const std::string& path) { return Locked(SystemFile::OpenForAppending(path)); }

LogFile LogFile::OpenRegular(const std::string& path) {
    try {
        return Locked(SystemFile::OpenRegularForAppending(path));
    } catch (const NotRegularFile& refused) {
        // Tells a link apart from any other non-regular file in the error's text.
        throw RuntimeError(kPathFileAccessError, refused.IsLink() ? "is a link; a log is never written through one"
                                                                  : "is not a regular file");
    }
}

LogFile LogFile::Locked(SystemFile log) {
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    while (!log.TryLock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw RuntimeError(kPermissionDenied, "The log stays locked by another writer");
        std::this_thread::sleep_for(kLockRetryPause);
    }
    return LogFile(std::move(log));
}

void LogFile::Append(std::string_view message, const std::tm& time) {
    const std::string_view text = TrimBlanks(message);
    std::string entry;
    // 24 is the two quotes, the space, a 19-character stamp and CR LF.
    entry.reserve(text.size() + 24);
    entry += '"';
    entry += text;
    entry += ' ';
    entry += TimeStamp(time);
    entry += "\"\r\n";
    file_.Write(entry);
    file_.Close();
}

}  // namespace ciphora
