/*
 * Reserves room for large texts and allocates unzeroed buffers aligned to the 2 MiB large-page
 * size, then asks for large pages over all of each.
 */
#include "LargeMemory.h"

#include <new>
#include <stdexcept>

namespace ciphora {

namespace {
// Large pages are 2 MiB on the processors this runs on.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
}  // namespace

void ReserveLargeString(std::string& text, std::uint64_t capacity) {
    // Checked before the cast, which would otherwise cut a 64-bit capacity down on a 32-bit
    // system.
    if (capacity > text.max_size()) throw std::length_error("a text too large for this system's memory");
    text.reserve(static_cast<std::size_t>(capacity));
    AdviseLargePages(text.data(), static_cast<std::size_t>(capacity));
}

LargeBuffer::LargeBuffer(std::size_t size)
    : bytes_(static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{kLargePage}))), size_(size) {
    AdviseLargePages(bytes_.get(), size);
}

void LargeBuffer::Free::operator()(std::uint8_t* bytes) const {
    ::operator delete (bytes, std::align_val_t{kLargePage});
}

}  // namespace ciphora
