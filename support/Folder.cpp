#include "Folder.h"

namespace ciphora {

void NewFile::FileSink::Write(const void* data, std::size_t size) {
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
