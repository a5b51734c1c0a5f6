#include "Platform.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace ciphora {

std::string Platform::ApplicationDirectory() const {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path().string();
    return executable.parent_path().string();
}

// Time stamps go on past 2038 on a 32-bit system too (_TIME_BITS).
static_assert(sizeof(std::time_t) == sizeof(std::int64_t), "64-bit times");

std::tm LocalCalendarTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

}  // namespace ciphora
