#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "SystemFile.h"

namespace ciphora {

// A log of quoted, time-stamped lines: "<message> dd.mm.yyyy hh:mm:ss" in
// double quotes, each ended by CR LF. Writers of several processes take
// turns: one that finds the log locked waits for it, about two seconds at
// most, and entries never interleave. The time of an entry is handed in.
class LogFile {
public:
    // Opens the log at `path` for appending, created when missing, and locks
    // it; RuntimeError when it cannot be opened or stays locked.
    static LogFile Open(const std::string& path);
    // The same for a log that must be a regular file reached by its own
    // name, so that nobody who may make a link, FIFO or device under that
    // name has it written elsewhere or holds the writer up: what is there
    // instead is refused with a RuntimeError that says what it is (75).
    static LogFile OpenRegular(const std::string& path);

    // Appends one entry, `message` trimmed of blanks and stamped with
    // `time`, and closes the log; RuntimeError when that fails.
    void Append(std::string_view message, const std::tm& time);

private:
    explicit LogFile(SystemFile file) : file_(std::move(file)) {}
    // Takes the lock of the open `log`, waiting for it a while.
    static LogFile Locked(SystemFile log);

    SystemFile file_;
};

// The local calendar time of a moment, as the system's time zone has it.
// One implementation per operating system.
std::tm LocalCalendarTime(std::time_t moment);

}  // namespace ciphora
