#pragma once

// Key files as every surface reads and writes them: the program's -k and
// --new-key, and the C interface with the bindings over it.

#include <cstddef>
#include <string>

#include "cipher/CipherKey.h"
#include "support/SystemFile.h"

namespace ciphora {

// A key file is fifteen digits and a line break; anything much longer is not one.
inline constexpr std::size_t kLongestKeyFile = 1024;

// The text of a key file, read up to one byte past the longest key file
// there is: a file is never read further, whatever it holds. Raises
// ReadFailure.
std::string ReadKeyFileText(SystemFile& file);

// What a key file holds: the fifteen digits and a line break.
std::string KeyFileText(const CipherKey& key);

// A new key from the system's random source.
CipherKey NewSystemKey();

// Writes `key` into a new file at `path` that its owner alone may read; an
// existing file is refused, never replaced, and a file not written whole is
// removed. Raises RuntimeError.
void WriteNewKeyFile(const std::string& path, const CipherKey& key);

}  // namespace ciphora
