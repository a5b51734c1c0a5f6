#pragma once

#include <string>
#include <string_view>

#include "common/KeyedCipher.h"
#include "legacy/engine/clsEncrypt.h"

namespace ciphora::testing {

// A cipher object with its key text set.
inline clsEncrypt KeyedCipher(const char* key = kTestKey) {
    clsEncrypt cipher;
    cipher.KKey(key);
    return cipher;
}

// The cipher text of `plain` under the test key, as the string operation
// gives it.
inline std::string EncryptedString(std::string_view plain) { return KeyedCipher().EncryptString(plain); }

}  // namespace ciphora::testing
