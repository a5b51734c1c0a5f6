/*
 * Finds the cipher key for a run and writes new keys. ObtainKey asks GivenKeyText for key text,
 * which tries the -k file ("-" meaning standard input), then the environment variable, then the
 * terminal when asking is allowed. It then parses that text and reports a refusal under the name
 * of the text's source. KeyFileText cautions when a regular key file carries group or others
 * permission bits. WriteNewKey draws a key from NewSystemKey and writes it to standard output or
 * through WriteNewKeyFile, turning any RuntimeError into an OutputUnwritten status.
 */
#include "KeySource.h"

#include <cstdlib>

#include "ExitStatus.h"
#include "library/KeyFiles.h"
#include "library/Reports.h"
#include "support/RuntimeError.h"
#include "support/SystemFile.h"
#include "support/Terminal.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// Any bit for the group or others lets someone besides the owner at the key.
constexpr unsigned kGroupBits = 070;
constexpr unsigned kOthersBits = 007;

// Its only caller, KeyFileText, calls it only when a group or others bit is set, so its last
// branch can settle on "others". For example, 0644 has both 040 and 004 set and gives "its group
// and others", while 0640 gives "its group".
std::string WhoMayRead(unsigned bits) {
    if ((bits & kGroupBits) != 0 && (bits & kOthersBits) != 0) return "its group and others";
    return (bits & kGroupBits) != 0 ? "its group" : "others";
}

// A key's text and where it came from, for what is said about it.
struct KeyText {
    std::string text;
    std::string source;
};

// The permission check skips standard input, anything that is not an ordinary file such as a FIFO,
// and files whose traits carry no permission bits. It uses Caution, so -q cannot hide it. Any
// RuntimeError from opening or reading becomes one message and an empty result.
std::optional<KeyText> KeyFileText(const std::string& path, Messages& messages) {
    const bool fromStandardInput = path == "-";
    try {
        SystemFile file = fromStandardInput ? SystemFile::StandardInput() : SystemFile::OpenForReading(path);
        if (const std::optional<unsigned> bits = file.Traits(false).permissionBits;
            !fromStandardInput && bits && (*bits & (kGroupBits | kOthersBits)) != 0 && file.IsOrdinary())
            messages.Caution("the key file " + ShownName(path) + " can be read by " + WhoMayRead(*bits) +
                             "; chmod 600 " + ShownName(path));
        // The source names the text in later refusals, for example "standard input: " followed by
        // kWhatAKeyMustBe.
        return KeyText{ReadKeyFileText(file), fromStandardInput ? "standard input" : ShownName(path)};
    } catch (const RuntimeError& error) {
        messages.Error("cannot read the key " +
                       (fromStandardInput ? std::string("from standard input") : "file " + ShownName(path)) + ": " +
                       error.SystemText());
        return std::nullopt;
    }
}

// -k wins over the variable and the variable over the terminal. When mayAsk is false, or the
// terminal yields nothing, the run has no key.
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

// Checks the same first two sources as GivenKeyText without reading either of them.
bool KeyGiven(const Options& options) { return options.keyFile || std::getenv(kKeyVariable) != nullptr; }

// A missing key and a refused key both give an empty result, so the caller cannot tell them apart.
std::optional<CipherKey> ObtainKey(const Options& options, Messages& messages, bool mayAsk) {
    const std::optional<KeyText> given = GivenKeyText(options, messages, mayAsk);
    if (!given) return std::nullopt;
    std::optional<CipherKey> key = ParsePaddedKeyText(given->text);
    if (!key) messages.Error(given->source + ": " + kWhatAKeyMustBe);
    return key;
}

// The status stays a success unless a RuntimeError is raised. Standard output is closed inside the
// try, so an error from closing is reported like a write error.
RunStatus WriteNewKey(const std::string& path, Messages& messages) {
    RunStatus status;
    const bool toStandardOutput = path == "-";
    try {
        const CipherKey key = NewSystemKey();
        if (toStandardOutput) {
            SystemFile output = SystemFile::StandardOutput();
            output.Write(KeyFileText(key));
            output.Close();
        } else {
            WriteNewKeyFile(path, key);
        }
    } catch (const RuntimeError& error) {
        messages.Error("cannot write the new key " +
                       (toStandardOutput ? std::string("to standard output") : ShownName(path)) + ": " +
                       error.SystemText());
        status.Fail(Failure::OutputUnwritten);
    }
    return status;
}

}  // namespace ciphora
