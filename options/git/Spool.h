#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "support/ByteStreams.h"
#include "support/SystemFile.h"

namespace ciphora {

// Bytes held until they may go out: in memory up to a limit, beyond it in
// an unnamed scratch file that its owner alone may read and that vanishes
// with the process, so that memory stays flat whatever their size. Written
// in order or at any offset, from several threads at once. Failures of the
// scratch file raise WriteFailure, and ReadFailure when it is read back.
class Spool final : public PositionedSink {
public:
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{4} << 20;

    explicit Spool(std::size_t memoryLimit = kDefaultMemoryLimit) : memoryLimit_(memoryLimit) {}

    using ByteSink::Write;
    // At the end of what is held.
    void Write(const void* data, std::size_t size) override;
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;

    std::uint64_t Size() const { return size_; }
    bool InMemory() const { return !scratch_.has_value(); }
    // Hands every byte held, in order, to `take`, in pieces of at most
    // `piece` bytes.
    void Replay(std::size_t piece, const std::function<void(const char* data, std::size_t size)>& take) const;
    // Lets go of everything, the scratch file too.
    void Clear();

private:
    void WriteLocked(std::uint64_t offset, const void* data, std::size_t size);

    std::size_t memoryLimit_;
    std::mutex mutex_;
    std::string memory_;
    std::optional<SystemFile> scratch_;
    std::uint64_t size_ = 0;
};

}  // namespace ciphora
