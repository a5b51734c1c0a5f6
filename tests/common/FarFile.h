#pragma once

// A file whose last byte lies past 4 GiB, where 32-bit offsets wrap. It is
// sparse: a few bytes at its start and one byte at 2^32 + 7 after a hole, so
// nothing near 4 GiB is written to disk.

#include <cstdint>
#include <string>

#include "support/OutputFile.h"

namespace ciphora::testing {

inline constexpr std::uint64_t kFarOffset = (std::uint64_t{1} << 32) + 7;

// "near" at offset 3, "F" at kFarOffset.
inline void WriteFarFile(const std::string& path) {
    OutputFile output(path);
    output.Positioned()->WriteAt(3, "near", 4);
    output.Positioned()->WriteAt(kFarOffset, "F", 1);
    output.Commit();
}

}  // namespace ciphora::testing
