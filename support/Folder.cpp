/*
 * Compares a new file with another one piece by piece, and forwards writes to the new file,
 * turning read or write errors into ReadFailure or WriteFailure.
 */
#include "Folder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ciphora {

bool NewFile::MatchedBy(const SystemFile& other) const {
    constexpr std::size_t kPiece = 1 << 16;
    try {
        const std::uint64_t size = file_->Size();
        // Size and owner are checked first, so a file of another size or owner is refused without
        // reading any bytes.
        if (other.Size() != size || other.Traits(false).owner != file_->Traits(false).owner) return false;
        std::vector<char> own(kPiece);
        std::vector<char> theirs(kPiece);
        for (std::uint64_t at = 0; at < size;) {
            // Reads at most 65536 bytes at a time. A 70000-byte file takes one full piece and then
            // one of 4464 bytes.
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
            if (file_->ReadAt(at, own.data(), wanted) != wanted || other.ReadAt(at, theirs.data(), wanted) != wanted ||
                std::memcmp(own.data(), theirs.data(), wanted) != 0)
                return false;
            at += wanted;
        }
        return true;
    } catch (const RuntimeError& error) {
        throw ReadFailure(error);
    }
}

void NewFile::FileSink::Write(const void* data, std::size_t size) {
    // Write appends at the running count of bytes written, so successive writes follow one
    // another, while WriteAt leaves that count unchanged.
    WriteAt(written_, data, size);
    written_ += size;
}

void NewFile::FileSink::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    try {
        file_.file_->WriteAt(offset, {static_cast<const char*>(data), size});
    } catch (const RuntimeError& error) {
        throw WriteFailure(error);
    }
}

}  // namespace ciphora
