/*
 * Passes each read through to the wrapped source and feeds exactly the bytes it returned to the
 * check, so the check sees the stream in the order it is consumed.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cipher/CipherTextCheck.h"
#include "support/ByteStreams.h"

namespace ciphora {

// Shows every byte read through it to a check.
class CheckedSource : public ByteSource {
public:
    CheckedSource(ByteSource& source, CipherTextCheck& check) : source_(source), check_(check) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        const std::size_t got = source_.Read(buffer, size);
        // Only `got` bytes are fed, not `size`: a short read or the end of input shows the check
        // nothing it did not return.
        check_.Feed(static_cast<const char*>(buffer), got);
        return got;
    }
    std::optional<std::uint64_t> Size() const override { return source_.Size(); }

private:
    ByteSource& source_;
    CipherTextCheck& check_;
};

}  // namespace ciphora
