#include "InPlaceFiles.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ExitStatus.h"
#include "FolderWalk.h"
#include "KeySource.h"
#include "PassWarnings.h"
#include "cipher/CipherText.h"
#include "support/FileTree.h"
#include "support/PathParts.h"
#include "support/TemporaryNames.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// What a run says of a name that only looks like one of its temporary files.
constexpr const char* kNotOurTemporary = "has the form of a temporary file's name but is not one; not removed";

// What a run says of a file that another run is working on.
constexpr const char* kHeldElsewhere = "is being worked on by another run; left to it";

// A file to encipher or decipher where it lies, and the name of what it
// becomes beside it.
struct Job {
    FolderTree::Index folder;
    std::string name;
    std::string target;
    EntryInfo source;
    std::string path;        // of the source, as messages show it: as typed, or as walked to
    std::string targetPath;  // of the target, likewise
};

// Each file is done once, however many operands reach it.
using IdentitySet = std::set<FileIdentity>;

// Gathers the jobs of a run from its operands, walking folders with -r, and
// says what it skips or refuses.
class JobList : private FolderWalk::Entries {
public:
    JobList(const Options& options, FolderTree& tree, Messages& messages, RunStatus& status)
        : options_(options), tree_(tree), messages_(messages), status_(status), walk_(options, tree, messages, *this) {
        // The key and the log are never enciphered away, whatever name they go by.
        for (const std::optional<std::string>& kept : {options_.keyFile, options_.logFile})
            if (kept && *kept != "-") RememberKept(*kept);
        if (options_.logFile) RememberLogPlace(*options_.logFile);
    }

    void AddOperand(const std::string& typed) {
        // "tree/" and "tree/." would follow a link named "tree".
        const std::string path = WithoutTrailingDots(typed);
        const PathInfo info = LookAt(path, false);
        if (info.kind == PathKind::Link) {
            if (!options_.force) return Refuse(path, "is a link; -f follows it", Failure::FileRefused);
            const std::optional<std::string> end = LinkEnd(path);
            if (!end) return RefuseMissing(path);
            return AddOperand(*end);
        }
        if (info.kind == PathKind::Missing) return RefuseMissing(path);
        if (info.kind == PathKind::Folder && options_.recursive) return AddFolder(path);
        if (info.kind == PathKind::Folder)
            return Refuse(path, "is a folder; -r walks folders", Failure::InputUnreadable);
        if (info.kind != PathKind::File) return Refuse(path, "is not a regular file", Failure::InputUnreadable);
        AddNamedFile(path);
    }

    std::vector<Job>& Jobs() { return jobs_; }

private:
    void Met(FolderTree::Index folder, const std::string& name, const EntryInfo& info,
             const std::string& path) override {
        if (IsTemporaryName(name)) {
            // Left by a run that was cut short: gone now, once for the folder.
            if (!tree_.Reach(folder)->RemoveIfAbandoned(name))
                Skip(path, "is the temporary file of a write under way; skipped");
        } else if (info.kind == PathKind::File) {
            if (LooksTemporaryOnly(name)) Skip(path, kNotOurTemporary);
            AddFile(folder, name, info, path, Found::ByTheWalk);
        } else if (info.kind == PathKind::Missing) {
            Refuse(path, "vanished while the run went on; not done", Failure::FileRefused);
        } else {
            Skip(path, info.kind == PathKind::Link ? "is a link; skipped" : "is not a regular file; skipped");
        }
    }

    void Unreadable(const std::string& path, const RuntimeError& error) override {
        const bool changed = dynamic_cast<const NameChanged*>(&error) != nullptr;
        Refuse(path, changed ? "changed while the run went on; not followed" : error.SystemText(),
               changed ? Failure::FileRefused : Failure::InputUnreadable);
    }

    void Refuse(const std::string& path, const std::string& why, Failure failure) {
        messages_.FileError(ShownName(path), why);
        status_.Fail(failure);
    }
    // In the system's words, which the attempt to open it gives.
    void RefuseMissing(const std::string& path) {
        try {
            SystemFile::OpenForReading(path);
        } catch (const RuntimeError& error) {
            return Refuse(path, error.SystemText(), OpeningFailure(error));
        }
        Refuse(path, "vanished", Failure::InputMissing);
    }
    void Skip(const std::string& path, const std::string& why) { messages_.Notice(ShownName(path) + ": " + why); }

    // The log may be made while the walk goes on: it is known by its place.
    void RememberLogPlace(const std::string& path) {
        const PathParts parts = SplitPath(path);
        try {
            logPlace_ = {Folder::Open(parts.directory).Identity(), parts.name};
        } catch (const RuntimeError&) {
            // No folder there: nothing of the walk's can be the log.
        }
    }
    bool IsLog(FolderTree::Index folder, const std::string& name) const {
        return logPlace_ && logPlace_->second == name && logPlace_->first == tree_.Identity(folder);
    }

    void RememberKept(const std::string& path) {
        try {
            kept_.insert(SystemFile::OpenToProbe(path).Identity());
        } catch (const RuntimeError&) {
            // Nothing there to keep.
        }
    }

    FolderTree::Index RootOf(const std::string& directory) {
        const auto [known, added] = roots_.try_emplace(directory, 0);
        if (added) {
            known->second = tree_.AddRoot(directory);
            RemoveAbandoned(known->second);
        }
        return known->second;
    }

    // Writes cut short leave temporary files where a system has no unnamed
    // ones: they go, once for each folder a run works in.
    void RemoveAbandoned(FolderTree::Index folder) {
        const std::shared_ptr<const Folder> open = tree_.Reach(folder);
        for (const std::string& name : open->Names())
            if (IsTemporaryName(name) && !open->RemoveIfAbandoned(name))
                Skip(walk_.PathOf(folder, name), "is the temporary file of a write under way; skipped");
            else if (LooksTemporaryOnly(name))
                Skip(walk_.PathOf(folder, name), kNotOurTemporary);
    }

    void AddFolder(const std::string& path) {
        FolderTree::Index root;
        try {
            // A link swapped in since it was looked at is no more followed.
            root = tree_.AddRoot(path, options_.force);
        } catch (const NameChanged&) {
            return Refuse(path, "is a link; -f follows it", Failure::FileRefused);
        } catch (const RuntimeError& error) {
            return Refuse(path, error.SystemText(), Failure::InputUnreadable);
        }
        walk_.Walk(root);
    }

    void AddNamedFile(const std::string& path) {
        const PathParts parts = SplitPath(path);
        try {
            const FolderTree::Index folder = RootOf(parts.directory);
            const EntryInfo info = tree_.Reach(folder)->Look(parts.name);
            if (info.kind != PathKind::File) return Refuse(path, "changed while the run went on", Failure::FileRefused);
            AddFile(folder, parts.name, info, path, Found::Named);
        } catch (const RuntimeError& error) {
            Refuse(path, error.SystemText(), Failure::InputUnreadable);
        }
    }

    enum class Found { Named, ByTheWalk };

    // The file `name` in `folder`, shown as `path`. Deciphering refuses a
    // file named without the suffix, and passes over one the walk found, as
    // enciphering passes over one that has it: a tree of both is done.
    void AddFile(FolderTree::Index folder, const std::string& name, const EntryInfo& info, const std::string& path,
                 Found found) {
        if (!files_.insert(info.identity).second) return;
        if (kept_.contains(info.identity) || IsLog(folder, name))
            return Skip(path, "is the key file or the log; skipped");
        const std::string& suffix = options_.Suffix();
        const bool suffixed = name.size() > suffix.size() && name.ends_with(suffix);
        if (options_.action == Options::Action::Encipher) {
            if (suffixed && found == Found::ByTheWalk)
                return Skip(path, "already ends in " + ShownName(suffix) + "; skipped");
            if (suffixed)
                return Refuse(path, "already ends in " + ShownName(suffix) + "; not enciphered", Failure::FileRefused);
            jobs_.push_back({folder, name, name + suffix, info, path, path + suffix});
            return;
        }
        if (!suffixed && found == Found::ByTheWalk)
            return Skip(path, "does not end in " + ShownName(suffix) + "; skipped");
        if (!suffixed)
            return Refuse(path, "does not end in " + ShownName(suffix) + "; not deciphered", Failure::FileRefused);
        const std::string target = name.substr(0, name.size() - suffix.size());
        if (target == "." || target == "..")
            return Refuse(path, "leaves no name without " + ShownName(suffix) + "; not deciphered",
                          Failure::FileRefused);
        jobs_.push_back({folder, name, target, info, path, path.substr(0, path.size() - suffix.size())});
    }

    const Options& options_;
    FolderTree& tree_;
    Messages& messages_;
    RunStatus& status_;
    std::vector<Job> jobs_;
    std::map<std::string, FolderTree::Index> roots_;  // the folders of named files
    IdentitySet files_;
    IdentitySet kept_;
    std::optional<std::pair<FileIdentity, std::string>> logPlace_;  // its folder and its name there
    FolderWalk walk_;
};

// A source opened and locked, and what guards it that its result takes over.
struct HeldSource {
    std::unique_ptr<PassInput> input;
    FileSecurity security;
};

// A result written and waiting for its name, and the source it replaces.
struct Result {
    std::shared_ptr<const Folder> folder;
    std::unique_ptr<PassInput> source;  // held open, to see that nothing was written to it since
    std::unique_ptr<NewFile> file;
    const Job* job;
    std::optional<SystemFile> standing;  // the target that holds this very result, held likewise
    std::string shownSource;
    std::string shownTarget;
    bool sourceStays = false;  // beside a result too short to tell a wrong key by
};

// Results are named, and their sources removed, a batch at a time: the
// batch's contents are flushed to disk together, then named, the names
// flushed together, and only then do the sources go. A power cut loses
// no file: each is there old, new, or both.
class ResultBatch {
public:
    ResultBatch(const Options& options, Messages& messages, RunStatus& status)
        : options_(options), messages_(messages), status_(status), largest_(LargestBatch()) {}
    ResultBatch(const ResultBatch&) = delete;
    ResultBatch& operator=(const ResultBatch&) = delete;
    ~ResultBatch() = default;

    void Add(Result result) {
        bytes_ += result.job->source.size;
        results_.push_back(std::move(result));
        if (results_.size() >= largest_ || bytes_ >= kLargestBatchBytes) Commit();
    }

    void Commit();

private:
    // The fewer batches, the fewer flushes. A result holds its file, its
    // source and its folder open, and the walk a few folders more.
    static std::size_t LargestBatch() {
        constexpr std::size_t kHeldByTheWalk = 64;
        constexpr std::size_t kLargest = 4096;
        const std::size_t allowed = OpenFilesAllowed();
        return std::clamp<std::size_t>(allowed > kHeldByTheWalk ? (allowed - kHeldByTheWalk) / 3 : 1, 1, kLargest);
    }
    static constexpr std::uint64_t kLargestBatchBytes = 256u << 20;

    std::vector<NewFile*> Files(const std::vector<Result*>& results) const {
        std::vector<NewFile*> files;
        files.reserve(results.size());
        for (const Result* result : results) files.push_back(result->file.get());
        return files;
    }
    void FailAll(const std::vector<Result*>& results, const RuntimeError& error) {
        for (const Result* result : results) messages_.FileError(result->shownTarget, error.SystemText());
        status_.Fail(Failure::OutputUnwritten);
    }
    bool Name(Result& result);
    void RemoveSource(const Result& result);

    const Options& options_;
    Messages& messages_;
    RunStatus& status_;
    const std::size_t largest_;
    std::vector<Result> results_;
    std::uint64_t bytes_ = 0;
};

void ResultBatch::Commit() {
    std::vector<Result*> written;
    for (Result& result : results_) written.push_back(&result);
    std::vector<Result*> named;
    try {
        NewFile::MakeDurable(Files(written));
        for (Result* result : written)
            if (Name(*result)) named.push_back(result);
        NewFile::MakeNamesDurable(Files(named));
    } catch (const WriteFailure& error) {
        FailAll(named.empty() ? written : named, error);
        named.clear();
    }
    for (const Result* result : named)
        if (!options_.keep && !result->sourceStays) RemoveSource(*result);
    results_.clear();
    bytes_ = 0;
}

bool ResultBatch::Name(Result& result) {
    if (result.standing) return true;
    try {
        switch (result.file->Place(result.job->target, options_.force)) {
            case NewFile::Placement::Placed: return true;
            case NewFile::Placement::Exists: messages_.FileError(result.shownTarget, "exists; -f replaces it"); break;
            case NewFile::Placement::NotRegular:
                messages_.FileError(result.shownTarget, "is not a regular file; not replaced");
                break;
        }
    } catch (const RuntimeError& error) {
        messages_.FileError(result.shownTarget, error.SystemText());
    }
    status_.Fail(Failure::OutputUnwritten);
    return false;
}

void ResultBatch::RemoveSource(const Result& result) {
    try {
        // What was written to it after it was read is in it alone.
        if (result.source->ChangedSinceOpened()) {
            messages_.FileError(result.shownSource, "changed after it was read; kept");
            return status_.Fail(Failure::FileRefused);
        }
        result.folder->Remove(result.job->name, result.job->source.identity);
    } catch (const NameChanged&) {
        messages_.FileError(result.shownSource, "changed while the run went on; kept");
        status_.Fail(Failure::FileRefused);
    } catch (const RuntimeError& error) {
        messages_.FileError(result.shownSource, "cannot remove it: " + error.SystemText());
        status_.Fail(Failure::OutputUnwritten);
    }
}

// Does the jobs one after the other, each in its folder as the walk found it.
class JobRunner {
public:
    JobRunner(const Options& options, const CipherKey& key, FolderTree& tree, Messages& messages, RunStatus& status,
              std::uint64_t total)
        : options_(options),
          key_(key),
          kernel_(DefaultSubstitutionTables(), key),
          tree_(tree),
          messages_(messages),
          status_(status),
          progress_(options, total),
          batch_(options, messages, status) {}

    void Run(const Job& job) {
        try {
            if (const std::optional<Failure> failed = Do(job)) status_.Fail(*failed);
        } catch (const RuntimeError& error) {
            messages_.FileError(ShownName(job.path), error.SystemText());
            status_.Fail(Failure::InputUnreadable);
        }
        done_ += job.source.size;
    }
    void Finish() { batch_.Commit(); }

private:
    // The failure of a job, or nothing when it was done.
    std::optional<Failure> Do(const Job& job);
    Failure Refused(const std::string& shown, const std::string& why, Failure failure) {
        messages_.FileError(shown, why);
        return failure;
    }
    // The folder of a job, said once when it is no longer what it was.
    std::shared_ptr<const Folder> FolderOf(const Job& job);
    // The source of a job, held so that no other run takes it up until it
    // is removed; or what it failed by (said already).
    std::variant<HeldSource, Failure> OpenSource(const Folder& folder, const Job& job, const std::string& shown);
    // The target that stood before the job, held, when it is the job's
    // result; or what it failed by (said already): another file, or one
    // that another run holds.
    std::variant<SystemFile, Failure> StandingResult(const Folder& folder, const Job& job, const EntryInfo& standing,
                                                     const NewFile& result, const std::string& shown);
    // The report of the pass, or what it failed by (said already).
    std::variant<PassReport, Failure> Convert(HeldSource& held, NewFile& result, const std::string& source,
                                              const std::string& target);
    // The judge's word on a deciphered result: nothing when it may take
    // its source's place.
    std::optional<Failure> Judge(const Decipherment& deciphered, const std::string& source);

    const Options& options_;
    const CipherKey& key_;
    const CipherKernel kernel_;
    FolderTree& tree_;
    Messages& messages_;
    RunStatus& status_;
    RunProgress progress_;
    ResultBatch batch_;
    std::uint64_t done_ = 0;
    std::optional<FolderTree::Index> lostFolder_;
};

std::shared_ptr<const Folder> JobRunner::FolderOf(const Job& job) {
    try {
        return tree_.Reach(job.folder);
    } catch (const RuntimeError& error) {
        if (lostFolder_ != job.folder) {
            const bool changed = dynamic_cast<const NameChanged*>(&error) != nullptr;
            messages_.FileError(ShownName(tree_.Path(job.folder)),
                                changed ? "changed while the run went on; its files are not done" : error.SystemText());
            lostFolder_ = job.folder;
        }
        return nullptr;
    }
}

std::variant<PassReport, Failure> JobRunner::Convert(HeldSource& held, NewFile& result, const std::string& source,
                                                     const std::string& target) {
    PassInput& input = *held.input;
    try {
        const PassReport report =
            RunPass(kernel_, DirectionOf(options_), {input.Source(), input.Positioned(), result.Sink(), &result.Sink()},
                    progress_.From(done_));
        progress_.Finish();
        result.TakeOver(input.Traits(true), held.security);
        return report;
    } catch (const SecurityNotKept& failure) {
        progress_.Finish();
        messages_.FileError(source,
                            "not done: its result cannot be given " + failure.Piece() + ": " + failure.SystemText());
        return Failure::OutputUnwritten;
    } catch (const ReadFailure& failure) {
        progress_.Finish();
        messages_.FileError(source, failure.SystemText());
        return Failure::InputUnreadable;
    } catch (const WriteFailure& failure) {
        progress_.Finish();
        messages_.FileError(target, failure.SystemText());
        return Failure::OutputUnwritten;
    }
}

std::optional<Failure> JobRunner::Do(const Job& job) {
    const std::shared_ptr<const Folder> folder = FolderOf(job);
    if (!folder) return Failure::FileRefused;
    const std::string source = ShownName(job.path);
    const std::string target = ShownName(job.targetPath);
    EntryInfo standing;
    try {
        standing = folder->Look(job.target);
    } catch (const RuntimeError& error) {
        return Refused(target, error.SystemText(), Failure::OutputUnwritten);
    }
    if (standing.kind != PathKind::Missing && standing.kind != PathKind::File)
        return Refused(target, "is not a regular file; not replaced", Failure::OutputUnwritten);
    const bool deciphering = options_.action == Options::Action::Decipher;
    // A target that stands is this job's own result when a run was cut short
    // between naming it and removing the source; anything else is only
    // replaced with -f. Enciphering knows the size it would have.
    const bool mayStandAlready = standing.kind == PathKind::File && !options_.force;
    if (mayStandAlready && !deciphering && standing.size != CipherTextSize(job.source.size))
        return Refused(target, "exists; -f replaces it", Failure::OutputUnwritten);
    std::variant<HeldSource, Failure> opened = OpenSource(*folder, job, source);
    if (const Failure* failure = std::get_if<Failure>(&opened)) return *failure;
    HeldSource& held = std::get<HeldSource>(opened);
    std::unique_ptr<NewFile> result;
    try {
        result = std::make_unique<NewFile>(*folder, job.target);
    } catch (const RuntimeError& error) {
        return Refused(target, error.SystemText(), Failure::OutputUnwritten);
    }
    const std::variant<PassReport, Failure> conversion = Convert(held, *result, source, target);
    if (const Failure* failure = std::get_if<Failure>(&conversion)) return *failure;
    const Decipherment deciphered = Judged(std::get<PassReport>(conversion), key_);
    if (deciphering && !options_.noCheck)
        if (const std::optional<Failure> refused = Judge(deciphered, source)) return refused;
    std::optional<SystemFile> standingResult;
    if (mayStandAlready) {
        std::variant<SystemFile, Failure> found = StandingResult(*folder, job, standing, *result, target);
        if (const Failure* failure = std::get_if<Failure>(&found)) return *failure;
        standingResult = std::move(std::get<SystemFile>(found));
    }
    Decipherment warned = deciphered;
    warned.text = {};
    WarnAbout(warned, source + ": ", messages_);
    if (standingResult) messages_.Notice(target + ": holds this result already; taken as it stands");
    // Short texts pass for text by chance: with a wrong key, the cipher text
    // would be all that is left of the file.
    const bool sourceStays = deciphering && !options_.noCheck && !options_.keep && !deciphered.text.sure;
    if (sourceStays)
        messages_.Caution(source + ": kept beside its result: " + TooFewBytesWords(deciphered.length) +
                          " (--no-check removes it)");
    batch_.Add({folder, std::move(held.input), std::move(result), &job, std::move(standingResult), source, target,
                sourceStays});
    return std::nullopt;
}

std::variant<HeldSource, Failure> JobRunner::OpenSource(const Folder& folder, const Job& job,
                                                        const std::string& shown) {
    try {
        SystemFile file = folder.OpenFile(job.name, job.source.identity);
        // Held until it is removed; whoever held it before may have removed
        // it since this run opened it.
        if (!file.TryLock()) return Refused(shown, kHeldElsewhere, Failure::HeldElsewhere);
        if (folder.Look(job.name).identity != job.source.identity) throw NameChanged();
        FileSecurity security = FileSecurity::Of(file);
        auto input = std::make_unique<PassInput>(std::move(file), options_.action == Options::Action::Decipher, true);
        // Its other names would keep the text that this one no longer holds
        // (with --keep, this one keeps it too).
        if (const std::uint64_t links = input->Links(); links > 1 && !options_.force && !options_.keep)
            return Refused(shown, "has " + std::to_string(links - 1) + " other link(s); unchanged",
                           Failure::FileRefused);
        return HeldSource{std::move(input), std::move(security)};
    } catch (const NameChanged&) {
        return Refused(shown, "changed while the run went on; not done", Failure::FileRefused);
    } catch (const RuntimeError& error) {
        // Listed, it was there: another run may have done it since.
        if (error.Number() == kFileNotFound)
            return Refused(shown, "vanished while the run went on; not done", Failure::FileRefused);
        return Refused(shown, error.SystemText(), OpeningFailure(error));
    }
}

std::optional<Failure> JobRunner::Judge(const Decipherment& deciphered, const std::string& source) {
    // The cipher text is all there is of the file until its result stands:
    // a result that may have lost something does not take its place.
    if (!deciphered.text.looksLikeText)
        return Refused(source,
                       "not deciphered: what it deciphers to does not look like text; " + WhyNotTextWords(deciphered) +
                           " (--no-check takes it as it is)",
                       Failure::FileRefused);
    if (const std::optional<std::string> damage = DamageWords(deciphered))
        return Refused(source, "not deciphered: " + *damage + " (--no-check takes what it gives)",
                       Failure::FileRefused);
    return std::nullopt;
}

std::variant<SystemFile, Failure> JobRunner::StandingResult(const Folder& folder, const Job& job,
                                                            const EntryInfo& standing, const NewFile& result,
                                                            const std::string& shown) {
    try {
        SystemFile file = folder.OpenFile(job.target, standing.identity);
        // Another run's result, whose source that run has yet to remove.
        if (!file.TryLock()) return Refused(shown, kHeldElsewhere, Failure::HeldElsewhere);
        if (folder.Look(job.target).identity == standing.identity && result.MatchedBy(file)) return file;
    } catch (const RuntimeError&) {
        // Gone or changed since it was looked at: not this job's result.
    }
    return Refused(shown, "exists; -f replaces it", Failure::OutputUnwritten);
}

}  // namespace

RunStatus RunInPlace(const Options& options, Messages& messages) {
    RunStatus status;
    const std::optional<CipherKey> key = ObtainKey(options, messages);
    if (!key) {
        status.Fail(Failure::Key);
        return status;
    }
    FolderTree tree;
    JobList list(options, tree, messages, status);
    for (const std::string& operand : options.inputs) list.AddOperand(operand);

    std::uint64_t total = 0;
    for (const Job& job : list.Jobs()) total += job.source.size;
    JobRunner runner(options, *key, tree, messages, status, total);
    for (const Job& job : list.Jobs()) runner.Run(job);
    runner.Finish();
    return status;
}

}  // namespace ciphora
