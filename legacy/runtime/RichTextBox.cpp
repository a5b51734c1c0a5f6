#include "RichTextBox.h"

#include "support/OutputFile.h"
#include "support/ReadOnlyFile.h"

namespace ciphora {

namespace {
void RequirePlainText(int fileType) {
    if (fileType != rtfText) throw RuntimeError(kInvalidProcedureCall);
}
}  // namespace

void RichTextBox::LoadFile(const std::string& path, int fileType) {
    RequirePlainText(fileType);
    const ReadOnlyFile file(path);
    // More than a string can hold (past 4 GiB on a 32-bit system) is more
    // than memory, never a shorter text.
    if (file.Size() > text_.max_size()) throw RuntimeError(kOutOfMemory);
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    text.resize(file.ReadAt(0, text.data(), text.size()));
    text_ = std::move(text);
}

void RichTextBox::SaveFile(const std::string& path, int fileType) const {
    RequirePlainText(fileType);
    OutputFile file(path);
    file.Sink().Write(text_);
    file.Commit();
}

}  // namespace ciphora
