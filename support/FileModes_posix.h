#pragma once

// How new files get their permission bits. Included by the POSIX sources of
// the platform layer only.

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace ciphora {

// The bits of a new file that nobody asked for a mode for: what the process
// would create it with.
inline mode_t DefaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The bits `wanted` for a file that stands as `file`, less set-user-ID and
// set-group-ID where it did not get the owner or group they were meant
// for: such a program would run with someone else's rights.
inline mode_t BitsFor(mode_t wanted, const struct stat& file, std::optional<std::uint32_t> owner,
                      std::optional<std::uint32_t> group) {
    if (owner && *owner != static_cast<std::uint32_t>(file.st_uid)) wanted &= ~static_cast<mode_t>(S_ISUID);
    if (group && *group != static_cast<std::uint32_t>(file.st_gid)) wanted &= ~static_cast<mode_t>(S_ISGID);
    return wanted & 07777;
}

}  // namespace ciphora
