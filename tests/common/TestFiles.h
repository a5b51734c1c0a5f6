#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ciphora::testing {

// A temporary directory that is removed with everything in it.
class TempDir {
public:
    // Made in `base`, or in the system's temporary directory when empty.
    explicit TempDir(const std::filesystem::path& base = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The UTF-8 path of `name` in this directory.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The size of the largest streams the tests send through the program: a
// gibibyte, or 64 MiB under an emulator, where a gibibyte takes minutes.
#ifdef CIPHORA_EMULATED
inline constexpr std::size_t kLargeStreamMiB = 64;
#else
inline constexpr std::size_t kLargeStreamMiB = 1024;
#endif

// Paths from and to UTF-8, the program's own encoding, on every system.
std::filesystem::path Utf8Path(std::string_view text);
std::string Utf8Text(const std::filesystem::path& path);

std::string ReadFile(const std::filesystem::path& path);
// Random bytes, every value 0..255 possible, from a fixed seed.
std::string RandomBytes(std::size_t size, unsigned seed);
void WriteFile(const std::filesystem::path& path, const std::string& contents);

}  // namespace ciphora::testing
