#include "KeySource.h"

#include <cstdlib>

#include "ExitStatus.h"
#include "support/RuntimeError.h"
#include "support/SystemFile.h"
#include "support/Terminal.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// A key file is fifteen digits and a line break; anything much longer is not one.
constexpr std::size_t kLongestKeyFile = 1024;
// Any bit for the group or others lets someone besides the owner at the key.
constexpr unsigned kGroupBits = 070;
constexpr unsigned kOthersBits = 007;

std::string WhoMayRead(unsigned bits) {
    if ((bits & kGroupBits) != 0 && (bits & kOthersBits) != 0) return "its group and others";
    return (bits & kGroupBits) != 0 ? "its group" : "others";
}

// A key's text and where it came from, for what is said about it.
struct KeyText {
    std::string text;
    std::string source;
};

// Read up to just past the longest key file there is.
std::string ReadUpToKeyFileLimit(SystemFile& file) {
    std::string text(kLongestKeyFile + 1, '\0');
    std::size_t size = 0;
    while (const std::size_t got = file.Read(text.data() + size, text.size() - size)) {
        size += got;
        if (size == text.size()) break;
    }
    text.resize(size);
    return text;
}

std::optional<KeyText> KeyFileText(const std::string& path, Messages& messages) {
    const bool fromStandardInput = path == "-";
    try {
        SystemFile file = fromStandardInput ? SystemFile::StandardInput() : SystemFile::OpenForReading(path);
        if (const std::optional<unsigned> bits = file.Traits(false).permissionBits;
            !fromStandardInput && bits && (*bits & (kGroupBits | kOthersBits)) != 0 && file.IsOrdinary())
            messages.Caution("the key file " + ShownName(path) + " can be read by " + WhoMayRead(*bits) +
                             "; chmod 600 " + ShownName(path));
        return KeyText{ReadUpToKeyFileLimit(file), fromStandardInput ? "standard input" : ShownName(path)};
    } catch (const RuntimeError& error) {
        messages.Error("cannot read the key " +
                       (fromStandardInput ? std::string("from standard input") : "file " + ShownName(path)) + ": " +
                       error.SystemText());
        return std::nullopt;
    }
}

std::optional<KeyText> GivenKeyText(const Options& options, Messages& messages, bool mayAsk) {
    if (options.keyFile) return KeyFileText(*options.keyFile, messages);
    if (const char* variable = std::getenv(kKeyVariable)) return KeyText{variable, kKeyVariable};
    std::optional<std::string> typed = mayAsk ? Terminal::ReadSecret("Key: ") : std::nullopt;
    if (!typed) {
        messages.Error("no key: give -k KEYFILE, set CIPHORA_KEY, or run ciphora on a terminal");
        return std::nullopt;
    }
    // A key that enciphers is typed twice, so that a slip does not lock the text away.
    if (options.action == Options::Action::Encipher && Terminal::ReadSecret("Key again: ") != typed) {
        messages.Error("the two keys typed differ");
        return std::nullopt;
    }
    return KeyText{*typed, "the key typed"};
}

}  // namespace

bool KeyGiven(const Options& options) { return options.keyFile || std::getenv(kKeyVariable) != nullptr; }

std::optional<CipherKey> ObtainKey(const Options& options, Messages& messages, bool mayAsk) {
    const std::optional<KeyText> given = GivenKeyText(options, messages, mayAsk);
    if (!given) return std::nullopt;
    std::optional<CipherKey> key = ParsePaddedKeyText(given->text);
    if (!key)
        messages.Error(given->source + ": the key must be fifteen digits: five groups of three, each from 001 to 255");
    return key;
}

namespace {

// Five groups, each uniform in 1 to 255: random bytes, 0 drawn again.
std::string NewKeyText() {
    std::string digits;
    while (digits.size() < 15) {
        unsigned char byte = 0;
        FillFromSystemRandom(&byte, 1);
        if (byte == 0) continue;
        const std::string group = std::to_string(byte);
        digits += std::string(3 - group.size(), '0') + group;
    }
    return digits + "\n";
}

}  // namespace

RunStatus WriteNewKey(const std::string& path, Messages& messages) {
    RunStatus status;
    const bool toStandardOutput = path == "-";
    bool created = false;
    try {
        const std::string text = NewKeyText();
        SystemFile file = toStandardOutput ? SystemFile::StandardOutput() : SystemFile::CreateExclusively(path);
        created = !toStandardOutput;
        file.Write(text);
        file.Close();
        return status;
    } catch (const RuntimeError& error) {
        // No half key is left behind.
        if (created) {
            try {
                RemoveFile(path);
            } catch (const RuntimeError&) {
                // Said below: the key file was not written.
            }
        }
        messages.Error("cannot write the new key " +
                       (toStandardOutput ? std::string("to standard output") : ShownName(path)) + ": " +
                       error.SystemText());
        status.Fail(Failure::OutputUnwritten);
        return status;
    }
}

}  // namespace ciphora
