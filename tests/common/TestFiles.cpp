/*
 * Creates uniquely named temporary directories and removes them with their contents. Converts
 * paths to and from UTF-8 byte strings, and reads, writes and generates file contents as raw
 * bytes. Binary mode keeps CR LF and NUL bytes exactly as given on every system.
 */
#include "TestFiles.h"

#include <fstream>
#include <random>
#include <sstream>

namespace ciphora::testing {

TempDir::TempDir(const std::filesystem::path& base) {
    std::random_device random;
    const auto parent = base.empty() ? std::filesystem::temp_directory_path() : base;
    // create_directory returns false when the name is already taken, so new random names are tried
    // until one is free.
    for (;;) {
        path_ = parent / ("ciphora-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are added back first, so a top folder a test left read-only can still be
    // emptied. Errors are ignored so that cleanup reports nothing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return Utf8Text(path_ / Utf8Path(name)); }

// Building the path from a u8string makes the bytes count as UTF-8, whatever the system's narrow
// encoding.
std::filesystem::path Utf8Path(std::string_view text) { return std::u8string(text.begin(), text.end()); }

std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    // A file that cannot be opened yields an empty string.
    return contents.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Each generator output gives its low byte, so the same seed always yields the same bytes.
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace ciphora::testing
