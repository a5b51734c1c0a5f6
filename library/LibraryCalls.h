// What the entry points of libciphora share: keys as the cipher takes them,
// and results made of what a call throws.
#pragma once

#include <algorithm>
#include <iterator>
#include <new>

#include "cipher/CipherKernel.h"
#include "cipher/CipherKey.h"
#include "cipher/SubstitutionTables.h"
#include "ciphora/ciphora.h"

namespace ciphora {

inline CipherKey ValuesOf(const ciphora_key& key) {
    CipherKey values;
    std::copy(std::begin(key.values), std::end(key.values), values.values.begin());
    return values;
}

inline CipherKernel KernelOf(const ciphora_key& key) {
    return CipherKernel(DefaultSubstitutionTables(), ValuesOf(key));
}

inline bool IsValidKey(const ciphora_key& key) { return HasNoZeroValue(ValuesOf(key)); }

// Runs `body`, which returns a result code, turning what it throws into one:
// allocation is all that can fail in memory (std::length_error too).
template <typename Body>
int Guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return CIPHORA_ERROR_MEMORY;
    } catch (...) {
        return CIPHORA_ERROR_MEMORY;
    }
}

}  // namespace ciphora
