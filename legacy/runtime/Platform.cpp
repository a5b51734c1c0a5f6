/*
 * Supplies the default Platform: most hooks do nothing, the clocks read std::chrono, and the beep
 * writes a BEL character to standard error. CurrentPlatform hands out whatever a ScopedPlatform
 * installed, or else one function-local default instance. ScopedPlatform objects nest, each
 * restoring the pointer it found, so they must end in the reverse order of their creation.
 */
#include "Platform.h"

#include <chrono>
#include <cstdio>

namespace ciphora {

std::string Platform::CommandLine() const { return {}; }

void Platform::ProcessEvents() {}

void Platform::SetMousePointer(MousePointer) {}

// Hour, minute and second come from the local calendar time, and the fraction from the sub-second
// part of the epoch count. For example, 13:05:07.25 gives 13*3600 + 5*60 + 7 + 0.25 = 47107.25. As
// a float, values above 65536 step in units of 1/128 s.
float Platform::SecondsSinceMidnight() const {
    const auto now = std::chrono::system_clock::now();
    const std::tm local = LocalCalendarTime(std::chrono::system_clock::to_time_t(now));
    const auto sinceEpoch = now.time_since_epoch();
    const double fraction =
        std::chrono::duration<double>(sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch)).count();
    return static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}

double Platform::MonotonicSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::tm Platform::LocalTime() const { return LocalCalendarTime(std::time(nullptr)); }

void Platform::Beep() {
    // A beep that cannot sound has nobody left to tell.
    static_cast<void>(std::fputc('\a', stderr));
    static_cast<void>(std::fflush(stderr));
}

void Platform::ShowLogMessage(std::string_view) {}

namespace {
Platform& DefaultPlatform() {
    static Platform platform;
    return platform;
}
Platform* installed = nullptr;
}  // namespace

// Without an installed platform, every call shares the one lazily built default.
Platform& CurrentPlatform() { return installed ? *installed : DefaultPlatform(); }

// The previous pointer is saved so the destructor can put it back.
ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(installed) { installed = &platform; }

ScopedPlatform::~ScopedPlatform() { installed = previous_; }

std::string AppFile(std::string_view name) {
    std::string path = AppPath();
    path += kPathSeparator;
    path += name;
    return path;
}

}  // namespace ciphora
