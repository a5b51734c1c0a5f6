/*
 * Answers what a path names with stat or lstat, and resolves where its links end with realpath,
 * freeing the buffer that realpath returns.
 */
#include "FileTree.h"

#include <sys/stat.h>

#include <cstdlib>

namespace ciphora {

PathInfo LookAt(const std::string& path, bool followLinks) {
    struct stat info {};
    // Any failure, not only a missing path, is reported as Missing.
    if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return {};
    if (S_ISREG(info.st_mode)) return {PathKind::File, static_cast<std::uint64_t>(info.st_size)};
    if (S_ISDIR(info.st_mode)) return {PathKind::Folder, 0};
    if (S_ISLNK(info.st_mode)) return {PathKind::Link, 0};
    return {PathKind::Other, 0};
}

std::optional<std::string> LinkEnd(const std::string& path) {
    char* end = ::realpath(path.c_str(), nullptr);
    if (end == nullptr) return std::nullopt;
    std::string followed(end);
    std::free(end);
    return followed;
}

}  // namespace ciphora
