/*
 * Implements DirectoryListing with opendir and readdir. An entry is kept when its name does not
 * start with "." and stat reports a regular file. stat follows symbolic links, so a link to a
 * regular file is kept too. Each entry is checked by stat on the directory joined to its name with
 * "/". WildcardMatch lowers ASCII letters in both strings before calling the shared matcher, so
 * other bytes compare exactly.
 */
#include "DirectorySearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "Wildcard.h"
#include "support/RuntimeError.h"

namespace ciphora {

namespace {

std::string FoldAscii(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

class PosixListing : public DirectoryListing {
public:
    PosixListing(std::string directory, DIR* listing) : directory_(std::move(directory)), listing_(listing) {}
    // The listing owns the DIR handle and closes it once, which is why copying is deleted.
    ~PosixListing() override { ::closedir(listing_); }
    PosixListing(const PosixListing&) = delete;
    PosixListing& operator=(const PosixListing&) = delete;

    std::optional<std::string> NextVisibleFile() override {
        for (;;) {
            // readdir returns null both at the end and on failure, and only a nonzero errno tells
            // the two apart.
            errno = 0;
            const dirent* entry = ::readdir(listing_);
            if (!entry) {
                if (errno != 0) throw FileError(errno, directory_);
                return std::nullopt;
            }
            std::string name = entry->d_name;
            if (HoldsVisibleFile(directory_, name)) return name;
        }
    }

private:
    std::string directory_;
    DIR* listing_;
};

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    const std::string foldedPattern = FoldAscii(pattern);
    const std::string foldedName = FoldAscii(name);
    return MatchesFoldedWildcard<char>(foldedPattern, foldedName);
}

std::unique_ptr<DirectoryListing> DirectoryListing::Open(const std::string& directory) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing) return std::make_unique<PosixListing>(directory, listing);
    // A missing path, or one that is not a directory, counts as an empty search. Any other
    // failure, such as a denied permission, raises FileError.
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    throw FileError(errno, directory);
}

bool DirectoryListing::HoldsVisibleFile(const std::string& directory, const std::string& name) {
    // "." and ".." are excluded here, along with every dot name, before any stat call.
    if (name.starts_with('.')) return false;
    struct stat info {};
    const std::string path = directory + '/' + name;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace ciphora
