#pragma once

#include <string_view>

#include "KeyCheck.h"

namespace ciphora {

// The files that pass the filter as they stand, whatever the patterns say:
// the key check, and the files git reads straight from the repository,
// without a filter (.gitattributes, by which a checkout finds the filter at
// all, .gitignore, .gitmodules and .mailmap). Enciphered, they would stop
// git, not keep anything out of view.
inline bool KeptAsItStands(std::string_view path) {
    if (path == kKeyCheckFileName || path == ".gitmodules" || path == ".mailmap") return true;
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name == ".gitattributes" || name == ".gitignore";
}

}  // namespace ciphora
