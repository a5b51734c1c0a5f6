#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ByteStreams.h"
#include "FileErrors.h"
#include "FileSecurity.h"
#include "SystemFile.h"

namespace ciphora {

// What a name stands for in the file system.
enum class PathKind { Missing, File, Folder, Link, Other };

// What a name in a folder stands for, links not followed.
struct EntryInfo {
    PathKind kind = PathKind::Missing;
    std::uint64_t size = 0;   // of a file
    std::uint64_t links = 0;  // the names a file has, this one included
    FileIdentity identity;
};

// A name that no longer stands for what it stood for when it was looked at:
// a folder swapped for a link, a file replaced by another one.
class NameChanged : public RuntimeError {
public:
    NameChanged() : RuntimeError(kPathFileAccessError, "it changed while the run went on") {}
};

class NewFile;

// A folder held open. Every name is looked up in the folder itself, never
// through a path, so renaming or replacing the folders above it (or the
// folder itself, with a link) cannot lead a lookup elsewhere. One
// implementation per operating system; failures raise RuntimeError.
class Folder {
public:
    // The folder that `path` names, links on the way followed, as in a name
    // the user typed, and a link at its end when `followLink`; NameChanged
    // when a link stands there otherwise.
    static Folder Open(const std::string& path, bool followLink = true);

    Folder(Folder&& other) noexcept
        : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_)), identity_(other.identity_) {}
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { Release(); }

    FileIdentity Identity() const { return identity_; }
    // The path it was reached by, for messages.
    const std::string& Path() const { return path_; }
    // The folder `name` in this one, when it still is the folder `expected`;
    // NameChanged when a link or another folder stands there now.
    Folder Child(const std::string& name, const FileIdentity& expected) const;
    // The folder that holds this one, when it is the folder `expected`.
    Folder Parent(const FileIdentity& expected) const;

    // The names in the folder but "." and "..", sorted.
    std::vector<std::string> Names() const;
    // What `name` stands for; Missing when nothing does.
    EntryInfo Look(const std::string& name) const;
    // The file `name` for reading, when it still is the regular file
    // `expected`; NameChanged otherwise. A FIFO put in its place is never
    // waited on.
    SystemFile OpenFile(const std::string& name, const FileIdentity& expected) const;
    // Removes the name `name` when it still stands for `expected`.
    void Remove(const std::string& name, const FileIdentity& expected) const;
    // Removes `name` when it is a temporary file that no writer holds any
    // more; false when it is held (a write under way).
    bool RemoveIfAbandoned(const std::string& name) const;

private:
    friend class NewFile;
    using Handle = std::intptr_t;
    static constexpr Handle kClosed = -1;

    Folder(Handle handle, std::string path);
    void Release() noexcept;

    Handle handle_;
    std::string path_;
    FileIdentity identity_;
};

// A file being written in a folder, under no name of its own (or a hidden
// temporary one) until it is placed; readable by its owner alone until then.
// Discarded, without a trace, unless it was placed. The folder must outlive
// it. One implementation per operating system.
class NewFile {
public:
    // A file that is to be named `name` in `folder`.
    NewFile(const Folder& folder, const std::string& name);
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // Where its bytes go; failures raise WriteFailure.
    PositionedSink& Sink() { return sink_; }
    // Gives it, once its bytes are written (a write may take set-user-ID
    // bits and file capabilities away), what a file made from another one
    // keeps of it: the owner and group, what guards it beyond its permission
    // bits, those bits, and the modification time, which it takes when it is
    // placed. SecurityNotKept when any of them cannot be given: such a file
    // must not take its source's place.
    void TakeOver(const NewFileTraits& source, const FileSecurity& security);

    // Whether `other` is what this file would be once placed: of the same
    // owner (so another user's file never passes for it) and holding the
    // very bytes written to it. Failures to read either raise ReadFailure.
    bool MatchedBy(const SystemFile& other) const;

    enum class Placement { Placed, Exists, NotRegular };
    // Gives it the name `name` in its folder: only when nothing stands there,
    // or, with `replace`, in place of a regular file (never of a link, a
    // folder or a special file, which stay as they are).
    Placement Place(const std::string& name, bool replace);

    // Makes the contents of all `files` durable, as few flushes as the
    // system allows; WriteFailure when that fails.
    static void MakeDurable(std::span<NewFile* const> files);
    // Makes the names that `files` were given durable.
    static void MakeNamesDurable(std::span<NewFile* const> files);

private:
    class FileSink final : public PositionedSink {
    public:
        explicit FileSink(NewFile& file) : file_(file) {}
        using ByteSink::Write;
        void Write(const void* data, std::size_t size) override;
        void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;

    private:
        NewFile& file_;
        std::uint64_t written_ = 0;
    };

    const Folder& folder_;
    std::optional<SystemFile> file_;
    std::string temporaryName_;  // where the system has no unnamed files
    std::optional<FileTime> modified_;
    bool placed_ = false;
    FileSink sink_{*this};
};

}  // namespace ciphora
