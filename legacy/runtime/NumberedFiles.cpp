/*
 * A process-wide table of numbered files. Slot 0 is unused and slots 1 to 511 each hold an open
 * file or nothing, so a number is free exactly when its slot is empty. Each open file records an
 * owner pointer, and FirstNumberFor and CloseOwnedBy use it to keep objects apart. Reads go
 * through a 64 KiB buffer that is refilled only when used up, so ReadChar and Eof cost no system
 * call per byte. Bad numbers and reads past the end raise RuntimeError.
 */
#include "NumberedFiles.h"

#include <array>
#include <memory>
#include <vector>

#include "support/RuntimeError.h"
#include "support/SystemFile.h"

namespace ciphora::NumberedFiles {

namespace {

constexpr std::size_t kBufferSize = 64u << 10;

// An open file with its own read buffer, so that reading byte by byte does
// not cost a system call per byte.
class OpenFile {
public:
    OpenFile(SystemFile file, const void* owner) : file_(std::move(file)), owner_(owner) {}

    const void* Owner() const { return owner_; }

    bool AtEnd() {
        Fill();
        // The end is known only after a refill returns no bytes, so AtEnd may read from the file.
        return position_ == buffer_.size();
    }

    char Read() {
        if (AtEnd()) throw RuntimeError(kInputPastEndOfFile);
        return buffer_[position_++];
    }

    void Write(std::string_view bytes) { file_.Write(bytes); }

private:
    void Fill() {
        if (position_ < buffer_.size()) return;
        // The buffer is grown to full size for the read, then cut to the byte count returned. A
        // count of 0 leaves it empty, and AtEnd then reports the end.
        buffer_.resize(kBufferSize);
        try {
            buffer_.resize(file_.Read(buffer_.data(), buffer_.size()));
        } catch (...) {
            // After a failed read the buffer is empty and position_ is not below its size, so the
            // next call tries the read again.
            buffer_.clear();
            throw;
        }
        position_ = 0;
    }

    SystemFile file_;
    const void* owner_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
};

// Sized 512 so numbers index the table directly.
std::array<std::unique_ptr<OpenFile>, kHighestNumber + 1> table;

bool InRange(std::int32_t number) { return number >= 1 && number <= kHighestNumber; }

OpenFile& Get(std::int32_t number) {
    if (!InRange(number) || !table[number]) throw RuntimeError(kBadFileNameOrNumber);
    return *table[number];
}

void Install(std::int32_t number, SystemFile file, const void* owner) {
    // Installing on a number that is already open destroys the previous file object in that slot.
    table[number] = std::make_unique<OpenFile>(std::move(file), owner);
}

}  // namespace

std::int32_t FreeFile() {
    for (std::int32_t number = 1; number <= kHighestNumber; ++number)
        if (!table[number]) return number;
    throw RuntimeError(kTooManyFiles);
}

std::int32_t FirstNumberFor(std::int32_t first, const void* owner) {
    std::int32_t number = first;
    while (InRange(number) && table[number] && table[number]->Owner() != owner) ++number;
    return number;
}

void OpenForInput(std::int32_t number, const std::string& path, const void* owner) {
    if (!InRange(number)) throw RuntimeError(kBadFileNameOrNumber);
    // The system file is opened before the slot is touched, so a failed open leaves any file under
    // that number in place.
    Install(number, SystemFile::OpenForReading(path), owner);
}

void OpenForAppend(std::int32_t number, const std::string& path, const void* owner) {
    if (!InRange(number)) throw RuntimeError(kBadFileNameOrNumber);
    SystemFile file = SystemFile::OpenForAppending(path);
    // A file whose lock cannot be taken is not installed, and the open raises permission denied.
    if (!file.TryLock()) throw RuntimeError(kPermissionDenied);
    Install(number, std::move(file), owner);
}

void Close(std::int32_t number) {
    // Numbers out of range are ignored, just like numbers not open.
    if (InRange(number)) table[number].reset();
}

void CloseOwnedBy(const void* owner) {
    // The loop also visits slot 0, which is always empty.
    for (auto& file : table)
        if (file && file->Owner() == owner) file.reset();
}

bool Eof(std::int32_t number) { return Get(number).AtEnd(); }

char ReadChar(std::int32_t number) { return Get(number).Read(); }

void Write(std::int32_t number, std::string_view bytes) { Get(number).Write(bytes); }

}  // namespace ciphora::NumberedFiles
