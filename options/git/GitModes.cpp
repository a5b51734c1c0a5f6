#include "GitModes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "GitCommand.h"
#include "GitFilter.h"
#include "KeyCheck.h"
#include "PacketLine.h"
#include "RepositoryKey.h"
#include "Spool.h"
#include "cipher/CipherTextCheck.h"
#include "options/KeySource.h"
#include "options/PassWarnings.h"
#include "support/InputWatch.h"
#include "support/OutputFile.h"
#include "support/Process.h"
#include "support/SystemFile.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// Cipher text is kept as the cipher writes it: no line end conversion of
// git's touches it, whatever core.autocrlf says.
constexpr const char* kAttributes = " filter=ciphora diff=ciphora merge=ciphora -text";

// No key here is said once, with where the filter takes one from.
std::optional<CipherKey> GitKey(const Options& options, Messages& messages) {
    if (!KeyGiven(options)) {
        messages.Error(
            "no key: git starts the filter without a terminal; give -k KEYFILE in filter.ciphora.process and "
            "diff.ciphora.textconv (ciphora --git-setup -k KEYFILE writes them), or set CIPHORA_KEY");
        return std::nullopt;
    }
    return ObtainKey(options, messages, false);
}

// git sends a file and waits for its answer, and sends the next one soon
// after when the files are small; the filter watches for it a millisecond
// before it sleeps. (A checkout of 10,000 files of 2 KiB on a virtual
// machine with two processors: a fifth of its time saved; 3 and 10 ms
// saved no more.)
constexpr std::chrono::microseconds kWatchForNextRequest{1000};

// The repository's key check, as the filter finds it. git starts its filter
// at the top of the work tree, where the key check is; where it is not (it
// was removed, or a sparse checkout left it out), the one committed, in the
// index or else in HEAD, asked of git once. The filter asks at every file
// until there is one (a checkout may write it after the first files), so an
// absent check is told without an open that fails.
RepositoryKey::CheckReader KeyCheckReader() {
    return [askedGit = false]() mutable -> std::optional<std::string> {
        std::error_code unknown;
        if (std::filesystem::exists(kKeyCheckFileName, unknown) || unknown)
            return ReadKeyCheckFile(std::string(kKeyCheckFileName));
        if (std::exchange(askedGit, true)) return std::nullopt;
        for (const std::string& committed :
             {":" + std::string(kKeyCheckFileName), "HEAD:" + std::string(kKeyCheckFileName)})
            if (const std::optional<std::string> blob = AskGit({"rev-parse", "-q", "--verify", committed}))
                return GitOutput({"cat-file", "blob", *blob});
        return std::nullopt;
    };
}

}  // namespace

RunStatus RunGitFilter(const Options& options, Messages& messages) {
    const std::optional<CipherKey> key = GitKey(options, messages);
    SystemFile input = SystemFile::StandardInput();
    PacketReader in([&input](void* buffer, std::size_t size) {
        WatchForInput(input, kWatchForNextRequest);
        try {
            return input.Read(buffer, size);
        } catch (const RuntimeError& error) {
            throw ReadFailure(error);
        }
    });
    StreamSink sink(SystemFile::StandardOutput());
    PacketWriter out(sink);
    GitFilter filter(in, out, key, !options.noCheck, messages, KeyCheckReader());
    RunStatus status;
    if (!key) status.Fail(Failure::Key);
    // The files are refused one by one, so that git says which.
    const RunStatus served = filter.Serve();
    return status.Failed() ? status : served;
}

namespace {

// A word for the shell that git runs a driver's command with.
std::string ShellQuoted(const std::string& word) {
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:=+@,") ==
            std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A pattern as .gitattributes holds it: as it is, or quoted in C style
// where a blank would end it or a first '#' or '"' would mean otherwise.
std::string AttributesPattern(const std::string& pattern) {
    if (pattern.find_first_of(" \t") == std::string::npos && !pattern.starts_with('#') && !pattern.starts_with('"'))
        return pattern;
    std::string quoted = "\"";
    for (const char c : pattern)
        quoted += c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\t' ? "\\t" : std::string(1, c);
    return quoted + "\"";
}

class Setup {
public:
    Setup(const Options& options, Messages& messages) : options_(options), messages_(messages) {}

    RunStatus Run() {
        std::optional<std::string> top;
        try {
            top = AskGit({"rev-parse", "--show-toplevel"});
        } catch (const RuntimeError& error) {
            messages_.Error("cannot run git: " + error.SystemText());
            return Failed(Failure::CommandLine);
        }
        if (!top || top->empty()) {
            messages_.Error("not inside a git work tree: run ciphora --git-setup in the repository");
            return Failed(Failure::CommandLine);
        }
        std::string keyWords;
        std::optional<CipherKey> key;
        if (options_.keyFile) {
            key = ObtainKey(options_, messages_, false);
            if (!key) return Failed(Failure::Key);
            const std::string keyPath = std::filesystem::absolute(*options_.keyFile).lexically_normal().string();
            keyWords = " -k " + ShellQuoted(keyPath);
            WarnOfAKeyInTheWorkTree(keyPath, *top);
        } else if (!KeyGiven(options_)) {
            messages_.Caution(
                "no -k: the filter takes the key from CIPHORA_KEY, which git's environment must hold; without a key "
                "no key check is made or tested");
        } else {
            key = ObtainKey(options_, messages_, false);
            if (!key) return Failed(Failure::Key);
        }
        if (key && !KeepKeyCheck(*key, *top)) return status_;
        const std::string program = ShellQuoted(ProgramPath());
        if (!Configure("filter.ciphora.process", program + " --git-filter" + keyWords) ||
            !Configure("filter.ciphora.required", "true") ||
            !Configure("diff.ciphora.textconv", program + " --git-textconv" + keyWords) ||
            !Configure("merge.ciphora.name", "ciphora: the deciphered texts merged") ||
            !Configure("merge.ciphora.driver", program + " --git-merge" + keyWords + " %O %A %B %L %X %Y %S %P"))
            return Failed(Failure::OutputUnwritten);
        const std::string attributes = *top + "/.gitattributes";
        if (!std::filesystem::exists(attributes) && AskGit({"rev-parse", "-q", "--verify", "HEAD:.gitattributes"})) {
            // A clone not checked out yet: its patterns come with the checkout.
            Say(".gitattributes comes with the checkout; left as the repository has it");
            return status_;
        }
        if (!AddPatterns(attributes)) return Failed(Failure::OutputUnwritten);
        return status_;
    }

private:
    RunStatus Failed(Failure failure) {
        status_.Fail(failure);
        return status_;
    }

    void Say(const std::string& line) const { SayDone(options_, line); }

    bool Configure(const std::string& name, const std::string& value) {
        const std::optional<std::string> done = AskGit({"config", "--local", name, value});
        if (!done) {
            messages_.Error("git config could not set " + name);
            return false;
        }
        Say("git config " + name + " " + ShellQuoted(value));
        return true;
    }

    // The key must pass the repository's key check, in the work tree or, in
    // a clone not checked out yet, in HEAD; where there is none, a check of
    // the key is written, to be committed with the files.
    bool KeepKeyCheck(const CipherKey& key, const std::string& top) {
        const std::string path = top + "/" + std::string(kKeyCheckFileName);
        std::optional<std::string> text;
        try {
            text = ReadKeyCheckFile(path);
        } catch (const RuntimeError& error) {
            messages_.Error("cannot read " + ShownName(path) + ": " + error.SystemText());
            status_.Fail(Failure::InputUnreadable);
            return false;
        }
        const std::string inHead = "HEAD:" + std::string(kKeyCheckFileName);
        if (!text && AskGit({"rev-parse", "-q", "--verify", inHead})) text = AskGit({"cat-file", "blob", inHead});
        if (!text) return WriteKeyCheck(key, path);
        RepositoryKey repositoryKey(key, [&text] { return text; });
        switch (repositoryKey.Look()) {
            case RepositoryKey::Standing::Right:
                Say(std::string(kKeyCheckFileName) + ": the key passes the repository's key check");
                return true;
            case RepositoryKey::Standing::Wrong:
                messages_.Error("the key is not this repository's: it fails the key check in " +
                                std::string(kKeyCheckFileName) + "; nothing was set up");
                break;
            default:
                messages_.Error("the key check in " + std::string(kKeyCheckFileName) +
                                " cannot be used: " + repositoryKey.Refusal() + "; nothing was set up");
                break;
        }
        status_.Fail(Failure::Key);
        return false;
    }

    bool WriteKeyCheck(const CipherKey& key, const std::string& path) {
        try {
            OutputFile output(path);
            output.Sink().Write(KeyCheckText(MakeKeyCheck(key)));
            output.Commit();
        } catch (const RuntimeError& error) {
            messages_.Error("cannot write " + ShownName(path) + ": " + error.SystemText());
            status_.Fail(Failure::OutputUnwritten);
            return false;
        }
        Say(std::string(kKeyCheckFileName) +
            ": a check of the key, for the filter to tell it from a wrong one; "
            "commit it with the files");
        return true;
    }

    void WarnOfAKeyInTheWorkTree(const std::string& keyPath, const std::string& top) const {
        const std::string folder = std::filesystem::path(top).lexically_normal().string() + "/";
        if (keyPath.starts_with(folder))
            messages_.Caution(
                "the key file lies in the work tree; keep it out of the repository (.gitignore, "
                "or better a folder of its own)");
    }

    // Appends a line for each pattern that has none yet; what stands stays.
    bool AddPatterns(const std::string& path) {
        std::string text;
        try {
            const ReadOnlyFile file(path);
            text.resize(static_cast<std::size_t>(file.Size()));
            text.resize(file.ReadAt(0, text.data(), text.size()));
        } catch (const RuntimeError& error) {
            if (error.Number() != kFileNotFound) {
                messages_.Error("cannot read " + ShownName(path) + ": " + error.SystemText());
                return false;
            }
        }
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string line = text.substr(start, end - start);
            if (line.ends_with('\r')) line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        const bool hasPatterns = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" filter=ciphora") != std::string::npos;
        });
        if (options_.inputs.empty() && hasPatterns) {
            Say(".gitattributes holds ciphora patterns already; none added");
            return true;
        }
        const std::vector<std::string> patterns =
            options_.inputs.empty() ? std::vector<std::string>{"*.txt"} : options_.inputs;
        std::string added;
        for (const std::string& pattern : patterns) {
            const std::string line = AttributesPattern(pattern) + kAttributes;
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) {
                Say(".gitattributes holds " + line + " already");
                continue;
            }
            lines.push_back(line);
            added += line + "\n";
            Say(".gitattributes: " + line);
        }
        if (added.empty()) return true;
        if (!text.empty() && !text.ends_with('\n')) text += '\n';
        try {
            OutputFile output(path);
            output.Sink().Write(text + added);
            output.Commit();
        } catch (const RuntimeError& error) {
            messages_.Error("cannot write " + ShownName(path) + ": " + error.SystemText());
            return false;
        }
        return true;
    }

    const Options& options_;
    Messages& messages_;
    RunStatus status_;
};

}  // namespace

RunStatus RunGitSetup(const Options& options, Messages& messages) { return Setup(options, messages).Run(); }

namespace {

// Whether the file is sound cipher text with a code in it.
bool HoldsCipherText(const std::string& path) {
    StreamSource source(SystemFile::OpenForReading(path));
    CipherTextCheck check;
    std::vector<char> buffer(std::size_t{1} << 16);
    while (const std::size_t got = source.Read(buffer.data(), buffer.size())) check.Feed(buffer.data(), got);
    check.Finish();
    return check.Sound() && check.Codes() > 0;
}

// git takes a file for binary when its first 8000 bytes hold a NUL; with a
// textconv it leaves that to the textconv.
constexpr std::size_t kBinaryProbe = 8000;

// What git diff shows of a binary file instead of its bytes, as git would
// say "Binary files differ": one line that changes whenever the file does,
// with its size and a fingerprint (64-bit FNV-1a) of its bytes.
class BinaryFileLine {
public:
    void Feed(const char* data, std::size_t size) {
        size_ += size;
        for (std::size_t i = 0; i < size; ++i)
            fingerprint_ = (fingerprint_ ^ static_cast<unsigned char>(data[i])) * 0x100000001b3;
    }
    std::string Line() const {
        char hex[17];
        static_cast<void>(std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint_)));
        return "Binary file: " + std::to_string(size_) + " bytes, fingerprint " + hex + "\n";
    }

private:
    std::uint64_t size_ = 0;
    std::uint64_t fingerprint_ = 0xcbf29ce484222325;
};

// The file as it stands, or its binary file line when git would call it binary.
void ShowAsItStands(const std::string& path, StreamSink& output) {
    StreamSource source(SystemFile::OpenForReading(path));
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t start = 0;
    while (start < kBinaryProbe)
        if (const std::size_t got = source.Read(buffer.data() + start, kBinaryProbe - start))
            start += got;
        else
            break;
    if (std::string_view(buffer.data(), start).find('\0') == std::string_view::npos) {
        output.Write(buffer.data(), start);
        while (const std::size_t got = source.Read(buffer.data(), buffer.size())) output.Write(buffer.data(), got);
        return;
    }
    BinaryFileLine binary;
    binary.Feed(buffer.data(), start);
    while (const std::size_t got = source.Read(buffer.data(), buffer.size())) binary.Feed(buffer.data(), got);
    output.Write(binary.Line());
}

}  // namespace

RunStatus RunGitTextconv(const Options& options, Messages& messages) {
    RunStatus status;
    const std::string& path = options.inputs.front();
    const std::string name = ShownName(path);
    StreamSink output(SystemFile::StandardOutput());
    try {
        if (!HoldsCipherText(path)) {
            ShowAsItStands(path, output);
            output.Close();
            return status;
        }
        const std::optional<CipherKey> key = GitKey(options, messages);
        if (!key) {
            status.Fail(Failure::Key);
            return status;
        }
        PassInput input(path, true);
        Spool plain;
        const PassReport report = RunPass(CipherKernel(DefaultSubstitutionTables(), *key), Direction::Decipher,
                                          {input.Source(), input.Positioned(), plain, &plain}, {});
        const Decipherment decipherment = Judged(report, *key);
        if (report.text.looksLikeText) {
            plain.Replay(std::size_t{1} << 16,
                         [&output](const char* data, std::size_t size) { output.Write(data, size); });
        } else if (decipherment.LooksLikeBinaryData()) {
            BinaryFileLine binary;
            plain.Replay(std::size_t{1} << 16,
                         [&binary](const char* data, std::size_t size) { binary.Feed(data, size); });
            output.Write(binary.Line());
        } else {
            messages.Caution(name + ": shown as cipher text: what it deciphers to does not look like text; " +
                             WhyNotTextWords(decipherment));
            ShowAsItStands(path, output);
        }
        output.Close();
    } catch (const WriteFailure& failure) {
        if (IsReaderGone(failure.SystemError())) {
            EndAsTheReaderLeft();
            return status;
        }
        messages.Error("cannot write standard output: " + failure.SystemText());
        status.Fail(Failure::OutputUnwritten);
    } catch (const RuntimeError& error) {
        messages.Error("cannot read " + name + ": " + error.SystemText());
        status.Fail(OpeningFailure(error));
    }
    return status;
}

namespace {

// One version of a merged file, deciphered into a file of its own beside
// OURS for git merge-file, readable by its owner alone, and removed when done.
class PlainVersion {
public:
    PlainVersion(const std::string& ours, const std::string& role) : path_(ours + ".ciphora-" + role) {}
    PlainVersion(const PlainVersion&) = delete;
    PlainVersion& operator=(const PlainVersion&) = delete;
    ~PlainVersion() {
        if (!created_) return;
        try {
            RemoveFile(path_);
        } catch (const RuntimeError&) {
            // Nothing is left to do about it; the file holds a text of the work tree.
        }
    }
    const std::string& Path() const { return path_; }

    // Deciphers `cipherPath` into the file, or copies it as it stands when
    // it is no cipher text (committed without the filter, as the filter
    // checks such a blob out); false when it does not decipher to text.
    bool Decipher(const std::string& cipherPath, const CipherKey& key) {
        Spool plain;
        if (HoldsCipherText(cipherPath)) {
            PassInput input(cipherPath, true);
            const PassReport report = RunPass(CipherKernel(DefaultSubstitutionTables(), key), Direction::Decipher,
                                              {input.Source(), input.Positioned(), plain, &plain}, {});
            if (!report.text.looksLikeText) return false;
        } else {
            StreamSource source(SystemFile::OpenForReading(cipherPath));
            std::vector<char> buffer(std::size_t{1} << 16);
            while (const std::size_t got = source.Read(buffer.data(), buffer.size())) plain.Write(buffer.data(), got);
        }
        SystemFile file = SystemFile::CreateExclusively(path_);
        created_ = true;
        plain.Replay(std::size_t{1} << 16,
                     [&file](const char* data, std::size_t size) { file.Write(std::string_view(data, size)); });
        file.Close();
        return true;
    }

private:
    std::string path_;
    bool created_ = false;
};

}  // namespace

namespace {

// A name git hands the driver in place of `placeholder`: the names it gives
// its own conflict markers (the branch, HEAD) from git 2.44 on, the merged
// file's path (%P) from 2.5; older ones leave the placeholder as it stands,
// or hand fewer operands, and `otherwise` is taken.
std::string NameGitHands(const Options& options, std::size_t operand, const std::string& placeholder,
                         const std::string& otherwise) {
    if (options.inputs.size() <= operand) return otherwise;
    const std::string& name = options.inputs[operand];
    return name.empty() || name == placeholder ? otherwise : name;
}

}  // namespace

RunStatus RunGitMerge(const Options& options, Messages& messages) {
    RunStatus status;
    const std::string& base = options.inputs[0];
    const std::string& ours = options.inputs[1];
    const std::string& theirs = options.inputs[2];
    const std::string& markerSize = options.inputs[3];
    // The merged file's name, where git hands it (%P); else git's scratch file's.
    const std::string name = ShownName(NameGitHands(options, 7, "%P", ours));
    const std::optional<CipherKey> key = GitKey(options, messages);
    if (!key) {
        status.Fail(Failure::Key);
        return status;
    }
    try {
        PlainVersion baseText(ours, "base");
        PlainVersion oursText(ours, "ours");
        PlainVersion theirsText(ours, "theirs");
        const std::pair<PlainVersion*, const std::string*> versions[] = {
            {&baseText, &base}, {&oursText, &ours}, {&theirsText, &theirs}};
        for (const auto& [version, cipherPath] : versions) {
            if (!version->Decipher(*cipherPath, *key)) {
                // As git leaves binary files that both sides changed: ours
                // stays, and the merge is a conflict to resolve.
                messages.Caution(name +
                                 ": not merged: a side does not decipher to text (a binary file, or the key "
                                 "is wrong); ours is kept, as git keeps a binary file");
                status.Fail(Failure::Conflicts);
                return status;
            }
        }
        const int merged =
            RunProgram({"git", "merge-file", "--marker-size=" + markerSize, "-L",
                        NameGitHands(options, 4, "%X", "ours"), "-L", NameGitHands(options, 6, "%S", "base"), "-L",
                        NameGitHands(options, 5, "%Y", "theirs"), oursText.Path(), baseText.Path(), theirsText.Path()});
        if (merged < 0 || merged > 127) {
            messages.Error("git merge-file failed (status " + std::to_string(merged) + ")");
            status.Fail(Failure::OutputUnwritten);
            return status;
        }
        PassInput input(oursText.Path(), false);
        OutputFile output(ours, input.Traits(false));
        RunPass(CipherKernel(DefaultSubstitutionTables(), *key), Direction::Encipher,
                {input.Source(), input.Positioned(), output.Sink(), output.Positioned()}, {});
        output.Commit();
        if (merged > 0) status.Fail(Failure::Conflicts);
    } catch (const WriteFailure& failure) {
        messages.Error("cannot write " + name + ": " + failure.SystemText());
        status.Fail(Failure::OutputUnwritten);
    } catch (const RuntimeError& error) {
        messages.Error("cannot merge " + name + ": " + error.SystemText());
        status.Fail(Failure::InputUnreadable);
    }
    return status;
}

}  // namespace ciphora
