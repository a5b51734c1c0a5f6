#include "Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "FileModes_posix.h"
#include "TemporaryNames.h"

namespace ciphora {

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// A name of this folder: one component, never a path that leads elsewhere.
void CheckName(const std::string& name, const std::string& folder) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw RuntimeError(kBadFileNameOrNumber, Joined(folder, name));
}

// A folder's open flags: a FIFO or device is never waited on.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

}  // namespace

Folder::Folder(Handle handle, std::string path) : handle_(handle), path_(std::move(path)) {
    struct stat info {};
    if (::fstat(Descriptor(handle_), &info) != 0) {
        const int error = errno;
        Release();
        throw FileError(error, path_);
    }
    identity_ = IdentityOf(info);
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, kClosed);
        path_ = std::move(other.path_);
        identity_ = other.identity_;
    }
    return *this;
}

void Folder::Release() noexcept {
    if (handle_ != kClosed) ::close(Descriptor(handle_));
    handle_ = kClosed;
}

Folder Folder::Open(const std::string& path, bool followLink) {
    if (path.find('\0') != std::string::npos) throw RuntimeError(kBadFileNameOrNumber, path);
    const int descriptor = ::open(path.c_str(), kFolderFlags | (followLink ? 0 : O_NOFOLLOW));
    if (descriptor < 0) {
        if (errno == ELOOP && !followLink) throw NameChanged();
        throw FileError(errno, path);
    }
    return {descriptor, path};
}

Folder Folder::Child(const std::string& name, const FileIdentity& expected) const {
    CheckName(name, path_);
    const int descriptor = ::openat(Descriptor(handle_), name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (descriptor < 0) {
        // A link (ELOOP) or a file (ENOTDIR) stands where the folder was.
        if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) throw NameChanged();
        throw FileError(errno, Joined(path_, name));
    }
    Folder child(descriptor, Joined(path_, name));
    if (child.Identity() != expected) throw NameChanged();
    return child;
}

Folder Folder::Parent(const FileIdentity& expected) const {
    const int descriptor = ::openat(Descriptor(handle_), "..", kFolderFlags);
    if (descriptor < 0) throw FileError(errno, path_);
    const std::string::size_type cut = path_.find_last_of('/');
    Folder parent(descriptor, cut == std::string::npos ? "." : path_.substr(0, cut == 0 ? 1 : cut));
    if (parent.Identity() != expected) throw NameChanged();
    return parent;
}

std::vector<std::string> Folder::Names() const {
    const int copy = ::fcntl(Descriptor(handle_), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw FileError(errno, path_);
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        const int error = errno;
        ::close(copy);
        throw FileError(error, path_);
    }
    // The copy shares its position with the folder's own descriptor.
    ::rewinddir(listing);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) throw FileError(error, path_);
    std::sort(names.begin(), names.end());
    return names;
}

EntryInfo Folder::Look(const std::string& name) const {
    CheckName(name, path_);
    struct stat info {};
    if (::fstatat(Descriptor(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        throw FileError(errno, Joined(path_, name));
    }
    EntryInfo entry;
    entry.identity = IdentityOf(info);
    entry.links = static_cast<std::uint64_t>(info.st_nlink);
    if (S_ISREG(info.st_mode)) {
        entry.kind = PathKind::File;
        entry.size = static_cast<std::uint64_t>(info.st_size);
    } else if (S_ISDIR(info.st_mode)) {
        entry.kind = PathKind::Folder;
    } else if (S_ISLNK(info.st_mode)) {
        entry.kind = PathKind::Link;
    } else {
        entry.kind = PathKind::Other;
    }
    return entry;
}

SystemFile Folder::OpenFile(const std::string& name, const FileIdentity& expected) const {
    CheckName(name, path_);
    const std::string path = Joined(path_, name);
    const int descriptor =
        ::openat(Descriptor(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // A link, or a socket (which no one opens), stands there now.
        if (errno == ELOOP || errno == ENXIO) throw NameChanged();
        throw FileError(errno, path);
    }
    SystemFile file = SystemFile::Adopt(descriptor, path);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) throw FileError(errno, path);
    // O_NONBLOCK stays: it changes nothing for a regular file.
    if (!S_ISREG(info.st_mode) || IdentityOf(info) != expected) throw NameChanged();
    return file;
}

void Folder::Remove(const std::string& name, const FileIdentity& expected) const {
    if (Look(name).identity != expected) throw NameChanged();
    if (::unlinkat(Descriptor(handle_), name.c_str(), 0) != 0) throw FileError(errno, Joined(path_, name));
}

bool Folder::RemoveIfAbandoned(const std::string& name) const {
    // Nothing but a regular file is opened to be looked at: a device may
    // act on being opened.
    const EntryInfo standing = Look(name);
    if (standing.kind != PathKind::File) return standing.kind == PathKind::Missing;
    const int descriptor =
        ::openat(Descriptor(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return errno == ENOENT;
    SystemFile leftover = SystemFile::Adopt(descriptor, Joined(path_, name));
    struct stat info {};
    // Whoever holds the lock is still writing it.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || !leftover.TryLock()) return false;
    if (IdentityOf(info) != standing.identity) return false;
    return ::unlinkat(Descriptor(handle_), name.c_str(), 0) == 0 || errno == ENOENT;
}

namespace {

bool UnnamedFilesUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Names `descriptor`, an unnamed file, `name` in the folder `folder`.
int LinkUnnamed(int descriptor, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc, the system links a descriptor itself (as root).
    if (errno != ENOENT) return -1;
    return ::linkat(descriptor, "", folder, name.c_str(), AT_EMPTY_PATH);
}

}  // namespace

NewFile::NewFile(const Folder& folder, const std::string& name) : folder_(folder) {
    const int at = Descriptor(folder.handle_);
    int descriptor = ::openat(at, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0 && UnnamedFilesUnsupported(errno)) {
        // A hidden, locked name instead: the lock tells a cleaner that the
        // file is being written.
        do {
            temporaryName_ = NewTemporaryName(name);
            descriptor = ::openat(at, temporaryName_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (descriptor < 0 && errno == EEXIST);
        if (descriptor < 0) temporaryName_.clear();
    }
    if (descriptor < 0) throw WriteFailure(FileError(errno, folder.Path()));
    file_ = SystemFile::Adopt(descriptor, folder.Path());
    // Locked until it is let go: a cleaner sees a write under way, and
    // another run judging the pair it belongs to leaves it alone.
    static_cast<void>(file_->TryLock());
}

NewFile::~NewFile() {
    if (!placed_ && !temporaryName_.empty()) ::unlinkat(Descriptor(folder_.handle_), temporaryName_.c_str(), 0);
}

void NewFile::TakeOver(const NewFileTraits& source, const FileSecurity& security) {
    const int descriptor = Descriptor(file_->NativeHandle());
    // What it was made with: the process's owner, and its group or the
    // folder's (a set-group-ID folder gives its own).
    struct stat own {};
    if (::fstat(descriptor, &own) != 0) throw WriteFailure(FileError(errno, folder_.Path()));
    const auto differs = [](const std::optional<std::uint32_t>& wanted, auto current) {
        return wanted && *wanted != static_cast<std::uint32_t>(current);
    };
    // Another owner or group would read what the source kept from them.
    if (differs(source.owner, own.st_uid) || differs(source.group, own.st_gid)) {
        const auto owner = source.owner ? static_cast<uid_t>(*source.owner) : static_cast<uid_t>(-1);
        const auto group = source.group ? static_cast<gid_t>(*source.group) : static_cast<gid_t>(-1);
        if (::fchown(descriptor, owner, group) != 0)
            throw SecurityNotKept(FileError(errno, folder_.Path()), "its owner and group");
        if (::fstat(descriptor, &own) != 0) throw WriteFailure(FileError(errno, folder_.Path()));
    }
    security.GiveTo(*file_);
    // Last, as the list's mask is the group's bits.
    const mode_t bits = source.permissionBits ? static_cast<mode_t>(*source.permissionBits) : DefaultFileMode();
    if (::fchmod(descriptor, BitsFor(bits, own, source.owner, source.group)) != 0)
        throw WriteFailure(FileError(errno, folder_.Path()));
    modified_ = source.modified;
}

NewFile::Placement NewFile::Place(const std::string& name, bool replace) {
    CheckName(name, folder_.Path());
    const int at = Descriptor(folder_.handle_);
    const int descriptor = Descriptor(file_->NativeHandle());
    const std::string path = Joined(folder_.Path(), name);
    // Every byte is written: the time stays what it is set to now.
    if (modified_) {
        const timespec times[2] = {
            {0, UTIME_OMIT},
            {static_cast<time_t>(*modified_ / 1000000000), static_cast<long>(*modified_ % 1000000000)}};
        if (::futimens(descriptor, times) != 0) throw WriteFailure(FileError(errno, path));
    }
    if (!replace) {
        const int named = temporaryName_.empty() ? LinkUnnamed(descriptor, at, name)
                                                 : ::linkat(at, temporaryName_.c_str(), at, name.c_str(), 0);
        if (named != 0) {
            if (errno == EEXIST) return Placement::Exists;
            throw WriteFailure(FileError(errno, path));
        }
    } else {
        const EntryInfo standing = folder_.Look(name);
        if (standing.kind != PathKind::Missing && standing.kind != PathKind::File) return Placement::NotRegular;
        while (temporaryName_.empty()) {
            temporaryName_ = NewTemporaryName(name);
            if (LinkUnnamed(descriptor, at, temporaryName_) == 0) break;
            const int error = errno;
            temporaryName_.clear();
            if (error != EEXIST) throw WriteFailure(FileError(error, path));
        }
        // A rename replaces the name itself: a link swapped in meanwhile is
        // replaced, never written through.
        if (::renameat(at, temporaryName_.c_str(), at, name.c_str()) != 0) throw WriteFailure(FileError(errno, path));
        placed_ = true;
        return Placement::Placed;
    }
    // Linked under its own name; the temporary name, if any, goes.
    if (!temporaryName_.empty()) ::unlinkat(at, temporaryName_.c_str(), 0);
    placed_ = true;
    return Placement::Placed;
}

// Flushes every file system that `files` lie on once: syncfs flushes all its
// files and folders together, where an fsync each would commit the journal
// once per file.
void NewFile::MakeDurable(std::span<NewFile* const> files) {
    std::set<std::uint64_t> synced;
    for (NewFile* file : files)
        if (synced.insert(file->folder_.Identity().device).second &&
            ::syncfs(Descriptor(file->file_->NativeHandle())) != 0)
            throw WriteFailure(FileError(errno, file->folder_.Path()));
}

// The names are entries of folders on the same file systems.
void NewFile::MakeNamesDurable(std::span<NewFile* const> files) { MakeDurable(files); }

}  // namespace ciphora
