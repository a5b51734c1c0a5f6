/*
 * Fills the buffer from the system-preferred generator through BCryptGenRandom, in pieces of at
 * most 1 MiB that always fit a ULONG; any failure throws a device I/O RuntimeError.
 */
#include "SystemRandom.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "RuntimeError.h"

namespace ciphora {

void FillFromSystemRandom(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            throw RuntimeError(kDeviceIoError, "The system's random source failed");
        bytes += chunk;
        size -= chunk;
    }
}

}  // namespace ciphora
