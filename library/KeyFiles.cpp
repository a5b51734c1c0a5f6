/*
 * Reads, formats, makes and writes key files. Reading stops one byte past kLongestKeyFile, so the
 * caller can tell an overlong file from one of full length. A new key file is created exclusively
 * and removed again when its writing or closing fails.
 */
#include "KeyFiles.h"

#include "support/RuntimeError.h"
#include "support/SystemRandom.h"

namespace ciphora {

std::string ReadKeyFileText(SystemFile& file) {
    std::string text(kLongestKeyFile + 1, '\0');
    std::size_t size = 0;
    // Reads until Read returns zero or the buffer of 1025 bytes is full. Short reads are added up,
    // so a file delivered in pieces is read whole.
    while (const std::size_t got = file.Read(text.data() + size, text.size() - size)) {
        size += got;
        if (size == text.size()) break;
    }
    text.resize(size);
    return text;
}

std::string KeyFileText(const CipherKey& key) { return KeyDigits(key) + "\n"; }

CipherKey NewSystemKey() { return NewKey(FillFromSystemRandom); }

void WriteNewKeyFile(const std::string& path, const CipherKey& key) {
    SystemFile file = SystemFile::CreateExclusively(path);
    try {
        file.Write(KeyFileText(key));
        file.Close();
    } catch (const RuntimeError&) {
        // No half key is left behind.
        try {
            RemoveFile(path);
        } catch (const RuntimeError&) {
            // What failed first is what the caller hears of.
        }
        // The original error is rethrown even when the removal also failed.
        throw;
    }
}

}  // namespace ciphora
