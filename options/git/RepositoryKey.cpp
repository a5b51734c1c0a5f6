/*
 * Tests a key against the repository's key check once and keeps the result, reading the check's
 * text through CheckReader. ReadKeyCheckFile is such a reader: it returns nothing when the file is
 * absent and reads no more than one byte past the longest check.
 */
#include "RepositoryKey.h"

#include <utility>

#include "support/RuntimeError.h"
#include "support/SystemFile.h"

namespace ciphora {

RepositoryKey::RepositoryKey(const CipherKey& key, CheckReader readCheck)
    : key_(key), readCheck_(std::move(readCheck)) {}

RepositoryKey::Standing RepositoryKey::Look() {
    // A result, once reached, is kept. When the reader finds no check, standing_ stays Unchecked,
    // so the next Look reads again.
    if (standing_ != Standing::Unchecked) return standing_;
    std::optional<std::string> text;
    try {
        text = readCheck_();
    } catch (const RuntimeError& error) {
        refusal_ = "cannot read it: " + error.SystemText();
        return standing_ = Standing::CheckUnusable;
    }
    if (!text) return standing_;
    const KeyCheckReading reading = ReadKeyCheck(*text);
    if (!reading.check) {
        refusal_ = reading.refusal;
        return standing_ = Standing::CheckUnusable;
    }
    return standing_ = KeyPassesCheck(key_, *reading.check) ? Standing::Right : Standing::Wrong;
}

std::optional<std::string> ReadKeyCheckFile(const std::string& path) {
    std::optional<SystemFile> file;
    try {
        file.emplace(SystemFile::OpenToProbe(path));
    } catch (const RuntimeError& error) {
        // A missing file or directory means there is no check; any other failure is passed on to
        // the caller.
        if (error.Number() == kFileNotFound || error.Number() == kPathNotFound) return std::nullopt;
        throw;
    }
    // One byte more than the limit is read, so an overlong file reaches ReadKeyCheck too long and
    // is refused there, without the rest of it ever being read.
    std::string text(kLongestKeyCheck + 1, '\0');
    std::size_t size = 0;
    while (size < text.size())
        if (const std::size_t got = file->Read(text.data() + size, text.size() - size))
            size += got;
        else
            break;
    text.resize(size);
    return text;
}

}  // namespace ciphora
