#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cipher/ReencodedCipherText.h"
#include "support/ByteStreams.h"

namespace ciphora {

// The bytes of cipher text as the cipher wrote them, read from a source that
// holds it re-encoded, after its mark: UTF-8 passes as it is, UTF-16 units
// become one byte each (BytesOfUnits).
class ReencodedCipherText : public ByteSource {
public:
    ReencodedCipherText(ByteSource& afterMark, CipherTextEncoding encoding);
    std::size_t Read(void* buffer, std::size_t size) override;
    std::optional<std::uint64_t> Size() const override;

private:
    ByteSource& source_;
    CipherTextEncoding encoding_;
    std::vector<char> units_;
};

// A source read again from its start after its first bytes were looked at.
class PeekedSource : public ByteSource {
public:
    PeekedSource(std::string peeked, ByteSource& rest) : peeked_(std::move(peeked)), rest_(rest) {}
    std::size_t Read(void* buffer, std::size_t size) override;
    std::optional<std::uint64_t> Size() const override;

private:
    std::string peeked_;
    std::size_t taken_ = 0;
    ByteSource& rest_;
};

// The cipher text in a source that may hold it re-encoded, as the cipher
// wrote it: the first bytes are looked at, and a mark is passed over.
class UnmarkedCipherText : public ByteSource {
public:
    // Reads the first bytes; raises ReadFailure.
    explicit UnmarkedCipherText(ByteSource& stored) : UnmarkedCipherText(stored, FirstBytes(stored)) {}
    CipherTextEncoding Encoding() const { return encoding_; }
    std::size_t Read(void* buffer, std::size_t size) override { return reencoded_.Read(buffer, size); }
    std::optional<std::uint64_t> Size() const override { return reencoded_.Size(); }

private:
    UnmarkedCipherText(ByteSource& stored, const std::string& first);
    // A mark is at most three bytes; a stream gives them up only once.
    static std::string FirstBytes(ByteSource& source);

    CipherTextEncoding encoding_;
    PeekedSource afterMark_;
    ReencodedCipherText reencoded_;
};

}  // namespace ciphora
