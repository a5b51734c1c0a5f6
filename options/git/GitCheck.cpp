// --git-check: the guard for a server or CI, which holds no work tree and
// runs no filter. Every file of a revision that its own .gitattributes gives
// the ciphora filter must be kept as sound cipher text.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "GitCommand.h"
#include "GitModes.h"
#include "KeptAsItStands.h"
#include "KeyCheck.h"
#include "RepositoryKey.h"
#include "cipher/CipherTextCheck.h"
#include "options/KeySource.h"
#include "support/Process.h"
#include "support/RuntimeError.h"
#include "support/SystemFile.h"
#include "support/SystemRandom.h"

namespace ciphora {

namespace {

// git is asked about this many files at a time: a command line stays well
// within what every system takes.
constexpr std::size_t kFilesPerCommand = 200;

std::string Files(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

// The fields of git's -z output.
std::vector<std::string_view> SplitAtNul(std::string_view text) {
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return fields;
}

// A file of a tree, as git ls-tree -r -l tells it.
struct TreeFile {
    std::string path;
    std::string object;
    std::uint64_t size = 0;
};

// The regular files of `tree` (not links or submodules, which no filter
// touches).
std::vector<TreeFile> FilesOf(const std::string& tree) {
    const std::optional<std::string> listing = GitOutput({"ls-tree", "-r", "-l", "-z", "--full-tree", tree});
    if (!listing) throw RuntimeError(kDeviceIoError, "git ls-tree failed");
    std::vector<TreeFile> files;
    for (const std::string_view entry : SplitAtNul(*listing)) {
        // <mode> SP <type> SP <object> SP+ <size> TAB <path>
        const std::size_t tab = entry.find('\t');
        if (tab == std::string_view::npos || !(entry.starts_with("100644 blob ") || entry.starts_with("100755 blob ")))
            continue;
        const std::string_view fields = entry.substr(12, tab - 12);
        const std::size_t blank = fields.find(' ');
        std::string_view size = fields.substr(blank);
        size.remove_prefix(size.find_first_not_of(' '));
        files.push_back(
            {std::string(entry.substr(tab + 1)), std::string(fields.substr(0, blank)), std::stoull(std::string(size))});
    }
    return files;
}

// The index of `tree` in a file of its own, for git check-attr to read
// the tree's attributes from, where a bare repository has no work tree.
class TreeIndex {
public:
    TreeIndex(const std::string& gitDirectory, const std::string& tree) {
        unsigned char random[8];
        FillFromSystemRandom(random, sizeof random);
        std::string name;
        for (const unsigned char byte : random)
            name += "0123456789abcdef"[byte >> 4], name += "0123456789abcdef"[byte & 15];
        path_ = gitDirectory + "/ciphora-check-" + name + ".index";
        SetInheritedVariable("GIT_INDEX_FILE", path_);
        if (!GitOutput({"read-tree", tree})) {
            Remove();
            throw RuntimeError(kDeviceIoError, "git read-tree failed");
        }
    }
    TreeIndex(const TreeIndex&) = delete;
    TreeIndex& operator=(const TreeIndex&) = delete;
    ~TreeIndex() { Remove(); }

private:
    void Remove() {
        try {
            SetInheritedVariable("GIT_INDEX_FILE", "");
            RemoveFile(path_);
        } catch (const RuntimeError&) {
            // Not written, or gone already.
        }
    }
    std::string path_;
};

// The paths among `files` that the tree's attributes give the ciphora filter.
std::set<std::string> FilteredPaths(const std::vector<TreeFile>& files) {
    std::set<std::string> filtered;
    for (std::size_t first = 0; first < files.size(); first += kFilesPerCommand) {
        std::vector<std::string> command{"check-attr", "--cached", "-z", "filter", "--"};
        for (std::size_t i = first; i < files.size() && i < first + kFilesPerCommand; ++i)
            command.push_back(files[i].path);
        const std::optional<std::string> answer = GitOutput(command);
        if (!answer) throw RuntimeError(kDeviceIoError, "git check-attr failed");
        const std::vector<std::string_view> fields = SplitAtNul(*answer);
        for (std::size_t i = 0; i + 2 < fields.size(); i += 3)  // path, attribute, value
            if (fields[i + 2] == "ciphora") filtered.emplace(fields[i]);
    }
    return filtered;
}

// Whether a blob is sound cipher text, and if not, why.
class BlobCheck {
public:
    void Feed(const char* data, std::size_t size) {
        foreign_ =
            foreign_ || std::string_view(data, size).find_first_not_of("0123456789\r\n") != std::string_view::npos;
        check_.Feed(data, size);
    }
    std::optional<std::string> Fault() {
        check_.Finish();
        if (check_.Sound()) return std::nullopt;
        if (foreign_)
            return "not cipher text: it holds what no cipher text holds, so it was committed without the filter";
        const std::string where = WhereItDeparts(check_);
        return "damaged cipher text" + (where.empty() ? std::string(": a code above 255") : where);
    }

private:
    CipherTextCheck check_;
    bool foreign_ = false;
};

// Hands each file's blob to a check of its own, many files to one git
// command: git show writes the blobs one after another, and their sizes
// tell where each ends. `fault` hears of each file that is no sound cipher
// text.
void CheckBlobs(const std::vector<const TreeFile*>& files,
                const std::function<void(const TreeFile&, const std::string&)>& fault) {
    for (std::size_t first = 0; first < files.size(); first += kFilesPerCommand) {
        const std::size_t end = std::min(files.size(), first + kFilesPerCommand);
        std::vector<std::string> command{"git", "--no-pager", "show"};
        for (std::size_t i = first; i < end; ++i) command.push_back(files[i]->object);
        std::size_t current = first;
        std::uint64_t left = first < end ? files[first]->size : 0;
        BlobCheck check;
        const auto finishFilesDone = [&] {
            while (current < end && left == 0) {
                if (const std::optional<std::string> why = check.Fault()) fault(*files[current], *why);
                check = BlobCheck();
                if (++current < end) left = files[current]->size;
            }
        };
        finishFilesDone();
        const int status = RunProgram(command, [&](const char* data, std::size_t size) {
            while (size > 0 && current < end) {
                const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
                check.Feed(data, piece);
                data += piece;
                size -= piece;
                left -= piece;
                finishFilesDone();
            }
        });
        if (status != 0 || current != end) throw RuntimeError(kDeviceIoError, "git show failed");
    }
}

class Guard {
public:
    Guard(const Options& options, Messages& messages) : options_(options), messages_(messages) {}

    RunStatus Run() {
        std::optional<std::string> gitDirectory;
        try {
            gitDirectory = AskGit({"rev-parse", "--absolute-git-dir"});
        } catch (const RuntimeError& error) {
            messages_.Error("cannot run git: " + error.SystemText());
            return Failed(Failure::CommandLine);
        }
        if (!gitDirectory) {
            messages_.Error("not inside a git repository: run ciphora --git-check in the repository");
            return Failed(Failure::CommandLine);
        }
        MoveToTheTop(*gitDirectory);
        if (KeyGiven(options_)) {
            key_ = ObtainKey(options_, messages_, false);
            if (!key_) return Failed(Failure::Key);
        }
        const std::vector<std::string> revisions =
            options_.inputs.empty() ? std::vector<std::string>{"HEAD"} : options_.inputs;
        try {
            for (const std::string& revision : revisions) CheckRevision(*gitDirectory, revision);
        } catch (const RuntimeError& error) {
            messages_.Error("cannot check: " + error.SystemText());
            status_.Fail(Failure::InputUnreadable);
        }
        return status_;
    }

private:
    RunStatus Failed(Failure failure) {
        status_.Fail(failure);
        return status_;
    }

    void Say(const std::string& line) const { SayDone(options_, line); }

    // Paths are the tree's, from its top: git check-attr reads them from
    // where it runs, and wants a work tree where the repository has one
    // (inside .git it finds none: the work tree is the folder around it).
    static void MoveToTheTop(const std::string& gitDirectory) {
        std::error_code unchanged;
        if (AskGit({"rev-parse", "--is-inside-git-dir"}) == "true" &&
            AskGit({"rev-parse", "--is-bare-repository"}) == "false")
            std::filesystem::current_path(std::filesystem::path(gitDirectory).parent_path(), unchanged);
        if (AskGit({"rev-parse", "--is-inside-work-tree"}) != "true") return;
        if (const std::optional<std::string> top = AskGit({"rev-parse", "--show-toplevel"}))
            std::filesystem::current_path(*top, unchanged);
    }

    void CheckRevision(const std::string& gitDirectory, const std::string& revision) {
        const std::optional<std::string> tree =
            AskGit({"rev-parse", "-q", "--verify", "--end-of-options", revision + "^{tree}"});
        if (!tree) {
            messages_.FileError(revision, "not a revision of this repository");
            status_.Fail(Failure::InputMissing);
            return;
        }
        const std::vector<TreeFile> files = FilesOf(*tree);
        std::set<std::string> filtered;
        {
            const TreeIndex index(gitDirectory, *tree);
            filtered = FilteredPaths(files);
        }
        std::vector<const TreeFile*> checked;
        std::vector<const TreeFile*> unseen;
        const TreeFile* keyCheck = nullptr;
        for (const TreeFile& file : files) {
            if (file.path == kKeyCheckFileName) {
                keyCheck = &file;
            } else if (filtered.contains(file.path) && !KeptAsItStands(file.path)) {
                checked.push_back(&file);
                if (blobFaults_.try_emplace(file.object).second) unseen.push_back(&file);
            }
        }
        CheckBlobs(unseen, [&](const TreeFile& file, const std::string& why) { blobFaults_[file.object] = why; });
        std::uint64_t faults = 0;
        for (const TreeFile* file : checked) {
            if (const std::optional<std::string>& why = blobFaults_[file->object]) {
                ++faults;
                messages_.FileError(revision + ":" + file->path, *why);
            }
        }
        CheckKey(revision, keyCheck);
        if (faults > 0) {
            status_.Fail(Failure::NotSound);
            Say(revision + ": " + std::to_string(faults) + " of " + Files(checked.size()) +
                " under a ciphora pattern " + (faults == 1 ? "is" : "are") + " not sound cipher text");
        } else {
            Say(revision + ": " + Files(checked.size()) + " under a ciphora pattern, all sound cipher text");
        }
    }

    // The revision's key check must be one this program can use, and, with
    // a key, one that the key passes.
    void CheckKey(const std::string& revision, const TreeFile* keyCheck) {
        const std::string name = revision + ":" + std::string(kKeyCheckFileName);
        if (!keyCheck) {
            if (key_)
                messages_.Caution(revision + ": no key check in " + std::string(kKeyCheckFileName) +
                                  "; the key was not checked");
            return;
        }
        std::string text;
        if (RunProgram({"git", "--no-pager", "show", keyCheck->object}, &text) != 0)
            throw RuntimeError(kDeviceIoError, "git show failed");
        if (!key_) {
            const KeyCheckReading reading = ReadKeyCheck(text);
            if (!reading.check) {
                messages_.FileError(name, "the key check cannot be used: " + reading.refusal);
                status_.Fail(Failure::NotSound);
            }
            return;
        }
        RepositoryKey repositoryKey(*key_, [&text] { return std::optional<std::string>(text); });
        switch (repositoryKey.Look()) {
            case RepositoryKey::Standing::Right: return;
            case RepositoryKey::Standing::Wrong:
                messages_.FileError(name, "the key fails this key check: it is not the repository's key");
                status_.Fail(Failure::Key);
                return;
            default:
                messages_.FileError(name, "the key check cannot be used: " + repositoryKey.Refusal());
                status_.Fail(Failure::NotSound);
                return;
        }
    }

    const Options& options_;
    Messages& messages_;
    std::optional<CipherKey> key_;
    // Each blob is read once, however many revisions hold it: what is
    // wrong with it, or nothing.
    std::map<std::string, std::optional<std::string>> blobFaults_;
    RunStatus status_;
};

}  // namespace

RunStatus RunGitCheck(const Options& options, Messages& messages) { return Guard(options, messages).Run(); }

}  // namespace ciphora
