#pragma once

#include <string>
#include <string_view>

namespace ciphora {

// The separator that stands where the program's path literals start with a
// backslash ("\\input.txt"), and every character that separates the parts
// of a path on this system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

// A path cut at its last separator: the directory that holds its last
// component ("." when the path names none, the root itself for a component
// in the root) and that component's name.
struct PathParts {
    std::string directory;
    std::string name;
};

inline PathParts SplitPath(std::string_view path) {
    const auto separator = path.find_last_of(kPathSeparators);
    if (separator == std::string_view::npos) return {".", std::string(path)};
    return {std::string(path.substr(0, separator == 0 ? 1 : separator)), std::string(path.substr(separator + 1))};
}

// The path without what makes the system follow a link that stands at its
// end: trailing separators and "." components ("tree/", "tree/." are
// "tree"). A root ("/", "C:\\") stays as it is.
inline std::string WithoutTrailingDots(std::string path) {
    const auto separatorAt = [&](std::size_t at) { return kPathSeparators.find(path[at]) != std::string::npos; };
    const auto isDriveRoot = [&] { return path.size() == 3 && path[1] == ':'; };
    for (;;) {
        while (path.size() > 1 && separatorAt(path.size() - 1) && !isDriveRoot()) path.pop_back();
        if (path.size() < 2 || path.back() != '.' || !separatorAt(path.size() - 2)) return path;
        path.pop_back();
    }
}

}  // namespace ciphora
