/*
 * Fills the buffer from getrandom, looping because one call may return fewer bytes than asked; an
 * interrupted call is retried and any other failure throws FileError.
 */
#include "SystemRandom.h"

#include <sys/random.h>

#include <cerrno>

#include "RuntimeError.h"

namespace ciphora {

void FillFromSystemRandom(void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError(errno, "getrandom");
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
}

}  // namespace ciphora
