#pragma once

#include <cstddef>

namespace ciphora {

// Fills `buffer` from the system's random source, fit for keys (getrandom,
// BCryptGenRandom; in WebAssembly the host's), raising RuntimeError when it
// fails.
void FillFromSystemRandom(void* buffer, std::size_t size);

}  // namespace ciphora
