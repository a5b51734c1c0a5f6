/*
 * Gives back the cipher text as the cipher wrote it. UnmarkedCipherText reads up to kLongestMark
 * bytes and chooses the encoding from them. It then passes what follows the mark ahead of the rest
 * of the stream through a PeekedSource. ReencodedCipherText turns each UTF-16 unit into one byte.
 */
#include "ReencodedSources.h"

#include <algorithm>
#include <cstring>

namespace ciphora {

ReencodedCipherText::ReencodedCipherText(ByteSource& afterMark, CipherTextEncoding encoding)
    : source_(afterMark), encoding_(encoding) {}

std::size_t ReencodedCipherText::Read(void* buffer, std::size_t size) {
    if (!IsUtf16(encoding_)) return source_.Read(buffer, size);
    // Two stored bytes per unit: a request for 100 bytes reads up to 200 and gives up to 100.
    units_.resize(2 * size);
    const std::size_t got = source_.Read(units_.data(), units_.size());
    // A last byte without its pair is a unit cut short: nothing to read.
    BytesOfUnits(units_.data(), got / 2, encoding_, static_cast<char*>(buffer));
    return got / 2;
}

std::optional<std::uint64_t> ReencodedCipherText::Size() const {
    const std::optional<std::uint64_t> size = source_.Size();
    if (!size || !IsUtf16(encoding_)) return size;
    // Halved like Read's count: 7 stored bytes give 3, the odd one dropped.
    return *size / 2;
}

UnmarkedCipherText::UnmarkedCipherText(ByteSource& stored, const std::string& first)
    : encoding_(EncodingOf(first)),
      afterMark_(first.substr(MarkLength(encoding_)), stored),
      reencoded_(afterMark_, encoding_) {}

std::string UnmarkedCipherText::FirstBytes(ByteSource& source) {
    std::string first(kLongestMark, '\0');
    first.resize(source.Read(first.data(), first.size()));
    return first;
}

std::size_t PeekedSource::Read(void* buffer, std::size_t size) {
    const std::size_t fromPeeked = std::min(size, peeked_.size() - taken_);
    std::memcpy(buffer, peeked_.data() + taken_, fromPeeked);
    taken_ += fromPeeked;
    // The request is met from the peeked bytes alone, so rest_ is not read.
    if (fromPeeked == size) return size;
    return fromPeeked + rest_.Read(static_cast<char*>(buffer) + fromPeeked, size - fromPeeked);
}

std::optional<std::uint64_t> PeekedSource::Size() const {
    const std::optional<std::uint64_t> rest = rest_.Size();
    if (!rest) return std::nullopt;
    return *rest + peeked_.size();
}

}  // namespace ciphora
