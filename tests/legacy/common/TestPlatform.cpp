/*
 * Implements the test platform's fixed local time, its two clocks fed from reading queues the
 * tests fill, and reading back the entries of the application directory's log file. Each clock
 * returns its queued readings in order and then keeps repeating the last one. Construction also
 * hands the object to the installed_ member.
 */
#include "TestPlatform.h"

namespace ciphora::testing {

// A fixed local time keeps the timestamps in log entries the same on every run.
TestPlatform::TestPlatform() : installed_(*this) {
    localTime.tm_year = 126;
    localTime.tm_mon = 11;
    localTime.tm_mday = 10;
    localTime.tm_hour = 9;
    localTime.tm_min = 5;
    localTime.tm_sec = 7;
}

namespace {
template <typename T>
T Next(std::deque<T>& readings) {
    // An empty queue gives zero. The last reading is never removed, so {1.5, 2.5} gives 1.5 and
    // then 2.5 from then on.
    if (readings.empty()) return T{};
    const T reading = readings.front();
    if (readings.size() > 1) readings.pop_front();
    return reading;
}
}  // namespace

float TestPlatform::SecondsSinceMidnight() const { return Next(timerReadings); }

double TestPlatform::MonotonicSeconds() const { return Next(monotonicReadings); }

std::string TestPlatform::Log() const { return ReadFile(directory.Path() / "VbAppErrorLog.txt"); }

std::vector<std::string> TestPlatform::LogMessages() const {
    // Each entry is "<message> dd.mm.yyyy hh:mm:ss" in quotes, ended by CR LF.
    std::vector<std::string> messages;
    const std::string log = Log();
    std::size_t start = 0;
    while (start < log.size()) {
        // The closing quote followed by CR LF ends each entry.
        const std::size_t end = log.find("\"\r\n", start);
        if (end == std::string::npos) break;
        // The text starts after the opening quote and stops before the closing one.
        const std::string entry = log.substr(start + 1, end - start - 1);
        // The last 20 characters are cut off: a space and "dd.mm.yyyy hh:mm:ss", 1 + 10 + 1 + 8. A
        // shorter entry is kept whole, and a trailing entry without its quote and CR LF is not
        // returned.
        messages.push_back(entry.size() >= 20 ? entry.substr(0, entry.size() - 20) : entry);
        start = end + 3;
    }
    return messages;
}

}  // namespace ciphora::testing
