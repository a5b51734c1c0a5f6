/*
 * Runs -t. RunTest gets a key when one is given, then a Tester takes each operand, walking folders
 * under -r, and reads each input through a CipherTextCheck. With a key it also deciphers the input
 * into a sink that keeps nothing and judges the result. Each input ends in one report line on
 * standard output or an error message, and every failure is gathered in one RunStatus.
 */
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

// Deciphered bytes are only judged, never kept, so the pass writes them here.
class DiscardingSink : public ByteSink {
public:
    using ByteSink::Write;
    void Write(const void*, std::size_t) override {}
};

class Tester : private FolderWalk::Entries {
public:
    // walk_ takes tree_, which is declared, and so built, before it; kernel_ exists only when a
    // key does, and that alone makes Test decipher rather than only check.
    Tester(const Options& options, const std::optional<CipherKey>& key, Messages& messages)
        : options_(options), key_(key), messages_(messages), walk_(options, tree_, messages, *this) {
        if (key) kernel_.emplace(DefaultSubstitutionTables(), *key);
    }

    void TestOperand(const std::string& path) {
        // "-" reads standard input and is reported under the name "standard input".
        if (path == "-") return Test("standard input", [] { return SystemFile::StandardInput(); });
        if (options_.recursive && LookAt(path, true).kind == PathKind::Folder) {
            try {
                walk_.Walk(tree_.AddRoot(path));
            } catch (const RuntimeError& error) {
                // A failed walk fails the run as unreadable input, but later operands are still
                // tested.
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
        // In a walk only names ending in the suffix are tested; any other name is skipped without
        // a word.
        if (!name.ends_with(options_.Suffix())) return;
        const std::string shown = ShownName(path);
        // An entry that was gone by the time it was met counts as missing input.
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
        std::optional<Decipherment> deciphered;
        CipherTextEncoding encoding = CipherTextEncoding::Bytes;
        try {
            PassInput input(open(), true, false);
            encoding = input.Encoding();
            // Every byte read through checked also feeds check, so the check sees the whole input
            // whether it is deciphered or only read.
            CheckedSource checked(input.Source(), check);
            if (kernel_) {
                DiscardingSink nowhere;
                try {
                    deciphered =
                        Judged(RunPass(*kernel_, Direction::Decipher, {checked, nullptr, nowhere, nullptr}, {}), *key_);
                } catch (const NoCipherText&) {
                    // The check tells why.
                }
            } else {
                // Without a key the input is read to its end, in 1 MiB pieces, only to feed the
                // check.
                std::vector<char> buffer(1u << 20);
                while (checked.Read(buffer.data(), buffer.size()) > 0) {
                }
            }
        } catch (const RuntimeError& error) {
            // An input that cannot be opened or read gets an error message instead of a report
            // line.
            messages_.FileError(name, error.SystemText());
            status_.Fail(OpeningFailure(error));
            return;
        }
        check.Finish();
        const std::string line = name + ": " + CheckReport(FindingsOf(check, encoding), deciphered) + "\n";
        static_cast<void>(std::fputs(line.c_str(), stdout));
        // An input fails as NotSound when its check is not sound, or when it was deciphered and
        // the result does not look like text.
        if (!check.Sound() || (deciphered && !deciphered->text.looksLikeText)) status_.Fail(Failure::NotSound);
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
        // A key that was given but cannot be obtained ends the run with Failure::Key before any
        // input is read.
        if (!key) {
            RunStatus refused;
            refused.Fail(Failure::Key);
            return refused;
        }
    }
    Tester tester(options, key, messages);
    // With no operands, standard input is the only input.
    if (options.inputs.empty()) tester.TestOperand("-");
    for (const std::string& operand : options.inputs) tester.TestOperand(operand);
    // The report lines' fputs results are ignored; flushing here is what shows a failed write,
    // which adds OutputUnwritten to the testers' failures.
    const bool shown = std::fflush(stdout) == 0;
    RunStatus status = tester.Status();
    if (!shown) status.Fail(Failure::OutputUnwritten);
    return status;
}

}  // namespace ciphora
