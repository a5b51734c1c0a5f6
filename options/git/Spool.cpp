/*
 * Keeps written bytes in a string until a write would reach past the memory limit, then copies
 * them into a scratch file and sends every later write there; Replay reads them back in pieces.
 * Write and WriteAt take the mutex and share WriteLocked, so the switch to the file and the growth
 * of size_ happen under one lock. Replay, Size and InMemory take no lock.
 */
#include "Spool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/RuntimeError.h"

namespace ciphora {

void Spool::Write(const void* data, std::size_t size) {
    const std::lock_guard lock(mutex_);
    WriteLocked(size_, data, size);
}

void Spool::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    const std::lock_guard lock(mutex_);
    WriteLocked(offset, data, size);
}

void Spool::WriteLocked(std::uint64_t offset, const void* data, std::size_t size) {
    if (size == 0) return;  // an empty file's stream writes nothing, and may pass no buffer
    const std::uint64_t end = offset + size;
    try {
        // The switch happens once, on the first write whose end passes the limit. For example,
        // with a 4 MiB limit and 3 MiB held, a 2 MiB append ends at 5 MiB: the 3 MiB go to offset
        // 0 of the file, then the new bytes go to 3 MiB.
        if (!scratch_ && end > memoryLimit_) {
            scratch_.emplace(SystemFile::CreateScratch());
            scratch_->WriteAt(0, memory_);
            // Swapping with an empty string releases the capacity, which clear() would keep.
            std::string().swap(memory_);
        }
        if (scratch_) {
            scratch_->WriteAt(offset, std::string_view(static_cast<const char*>(data), size));
        } else {
            // A write past the end grows the string, and resize fills any gap with zeros.
            if (end > memory_.size()) memory_.resize(static_cast<std::size_t>(end));
            std::memcpy(memory_.data() + offset, data, size);
        }
    } catch (const RuntimeError& error) {
        throw WriteFailure(error);
    }
    // size_ is the furthest end written, so a WriteAt inside what is held leaves it as it is.
    size_ = std::max(size_, end);
}

void Spool::Replay(std::size_t piece, const std::function<void(const char* data, std::size_t size)>& take) const {
    if (!scratch_) {
        for (std::size_t at = 0; at < memory_.size(); at += piece)
            take(memory_.data() + at, std::min(piece, memory_.size() - at));
        return;
    }
    std::vector<char> buffer(piece);
    for (std::uint64_t at = 0; at < size_;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece, size_ - at));
        std::size_t got = 0;
        try {
            got = scratch_->ReadAt(at, buffer.data(), wanted);
        } catch (const RuntimeError& error) {
            throw ReadFailure(error);
        }
        // Fewer bytes than size_ promises means the file lost data, so it counts as a read
        // failure.
        if (got != wanted) throw ReadFailure(RuntimeError(kDeviceIoError, "the scratch file came back short"));
        take(buffer.data(), got);
        at += got;
    }
}

void Spool::Clear() {
    const std::lock_guard lock(mutex_);
    memory_.clear();
    // Closing the file here sends the next write back to memory.
    scratch_.reset();
    size_ = 0;
}

}  // namespace ciphora
