/*
 * Finds the executable's directory on POSIX by reading the /proc/self/exe link and taking its
 * parent, or falls back to the current working directory when that link cannot be read.
 */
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

}  // namespace ciphora
