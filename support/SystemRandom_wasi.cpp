#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "SystemRandom.h"

namespace ciphora {

// The host's random source (WASI's random_get, which a browser or Node
// answers from its own). A module cannot throw: a host that fails it is
// broken, and the call traps.
void FillFromSystemRandom(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // getentropy gives at most 256 bytes a call.
        const std::size_t chunk = std::min<std::size_t>(size, 256);
        if (::getentropy(bytes, chunk) != 0) std::abort();
        bytes += chunk;
        size -= chunk;
    }
}

}  // namespace ciphora
