#include "TestMode.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ExitStatus.h"
#include "FolderWalk.h"
#include "KeySource.h"
#include "PassWarnings.h"
#include "pass/CheckedSource.h"
#include "text/Text.h"

namespace ciphora {

namespace {

class DiscardingSink : public ByteSink {
public:
    using ByteSink::Write;
    void Write(const void*, std::size_t) override {}
};

// The line that reports on a sound or unsound text; `verdict` on what it
// deciphers to with `key`, when there is one.
std::string Report(const CipherTextCheck& check, CipherTextEncoding encoding, const std::optional<TextVerdict>& verdict,
                   const std::optional<CipherKey>& key) {
    std::string line;
    if (const auto& deviation = check.FirstDeviation()) {
        line = "not sound: line " + std::to_string(deviation->line) + ", column " + std::to_string(deviation->column) +
               ": " + deviation->what;
        if (check.CodesAbove255() > 0)
            line += "; " + std::to_string(check.CodesAbove255()) + " code(s) above 255 that deciphering reduces";
    } else {
        line = "sound cipher text, " + std::to_string(check.Codes()) + " code(s)";
    }
    if (encoding != CipherTextEncoding::Bytes) line += ", in " + EncodingName(encoding);
    if (!verdict) return line;
    if (verdict->looksLikeText) return line + "; deciphers to text";
    if (!verdict->shift && !verdict->looksLikeNoise) return line + "; deciphers to binary data, not text";
    line += "; deciphers to bytes that do not look like text: wrong key?";
    if (verdict->shift)
        line += " the first group looks off by " + std::to_string(FirstGroupOffBy(key->values[0], *verdict->shift));
    return line;
}

class Tester : private FolderWalk::Entries {
public:
    Tester(const Options& options, const std::optional<CipherKey>& key, Messages& messages)
        : options_(options), key_(key), messages_(messages), walk_(options, tree_, messages, *this) {
        if (key) kernel_.emplace(DefaultSubstitutionTables(), *key);
    }

    void TestOperand(const std::string& path) {
        if (path == "-") return Test("standard input", [] { return SystemFile::StandardInput(); });
        if (options_.recursive && LookAt(path, true).kind == PathKind::Folder) {
            try {
                walk_.Walk(tree_.AddRoot(path));
            } catch (const RuntimeError& error) {
                messages_.FileError(ShownName(path), error.SystemText());
                status_.Fail(Failure::InputUnreadable);
            }
            return;
        }
        Test(ShownName(path), [&] { return SystemFile::OpenForReading(path); });
    }
    RunStatus Status() const { return status_; }

private:
    void Met(FolderTree::Index folder, const std::string& name, const EntryInfo& info,
             const std::string& path) override {
        if (!name.ends_with(options_.Suffix())) return;
        const std::string shown = ShownName(path);
        if (info.kind == PathKind::Missing) {
            messages_.FileError(shown, "vanished while the run went on; not checked");
            return status_.Fail(Failure::InputMissing);
        }
        if (info.kind != PathKind::File) return;
        Test(shown, [&] { return tree_.Reach(folder)->OpenFile(name, info.identity); });
    }
    void Unreadable(const std::string& path, const RuntimeError& error) override {
        messages_.FileError(ShownName(path), error.SystemText());
        status_.Fail(Failure::InputUnreadable);
    }

    // Checks the text that `open()` gives, reported under the name `name`.
    template <typename Open>
    void Test(const std::string& name, Open&& open) {
        CipherTextCheck check;
        std::optional<TextVerdict> verdict;
        CipherTextEncoding encoding = CipherTextEncoding::Bytes;
        try {
            PassInput input(open(), true, false);
            encoding = input.Encoding();
            CheckedSource checked(input.Source(), check);
            if (kernel_) {
                DiscardingSink nowhere;
                try {
                    verdict = RunPass(*kernel_, Direction::Decipher, {checked, nullptr, nowhere, nullptr}, {}).text;
                } catch (const NoCipherText&) {
                    // The check tells why.
                }
            } else {
                std::vector<char> buffer(1u << 20);
                while (checked.Read(buffer.data(), buffer.size()) > 0) {
                }
            }
        } catch (const RuntimeError& error) {
            messages_.FileError(name, error.SystemText());
            status_.Fail(OpeningFailure(error));
            return;
        }
        check.Finish();
        const std::string line = name + ": " + Report(check, encoding, verdict, key_) + "\n";
        static_cast<void>(std::fputs(line.c_str(), stdout));
        if (!check.Sound() || (verdict && !verdict->looksLikeText)) status_.Fail(Failure::NotSound);
    }

    const Options& options_;
    const std::optional<CipherKey>& key_;
    Messages& messages_;
    std::optional<CipherKernel> kernel_;
    FolderTree tree_;
    FolderWalk walk_;
    RunStatus status_;
};

}  // namespace

RunStatus RunTest(const Options& options, Messages& messages) {
    std::optional<CipherKey> key;
    if (KeyGiven(options)) {
        key = ObtainKey(options, messages, false);
        if (!key) {
            RunStatus refused;
            refused.Fail(Failure::Key);
            return refused;
        }
    }
    Tester tester(options, key, messages);
    if (options.inputs.empty()) tester.TestOperand("-");
    for (const std::string& operand : options.inputs) tester.TestOperand(operand);
    const bool shown = std::fflush(stdout) == 0;
    RunStatus status = tester.Status();
    if (!shown) status.Fail(Failure::OutputUnwritten);
    return status;
}

}  // namespace ciphora
