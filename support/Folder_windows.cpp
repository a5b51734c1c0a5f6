#include "Folder.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "TemporaryNames.h"
#include "WindowsHandle.h"
#include "WindowsText.h"

namespace ciphora {

// Windows opens names by path only; what keeps a path from leading
// elsewhere is the folder's handle, held without FILE_SHARE_DELETE, so that
// the folder can be neither renamed nor removed while the run holds it, and
// every name below it is opened without following reparse points (links,
// junctions) and checked to be the file it was.

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('\\') || folder.ends_with('/') ? folder + name : folder + "\\" + name;
}

// Paths past MAX_PATH are reached through the "\\?\" form, which only an
// absolute path can take.
std::wstring SystemPath(const std::string& path) {
    std::wstring wide = Utf16(path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

void CheckName(const std::string& name, const std::string& folder) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw RuntimeError(kBadFileNameOrNumber, Joined(folder, name));
}

[[noreturn]] void Fail(const std::string& path) { throw FileError(static_cast<long>(::GetLastError()), path); }

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) Fail(path);
    return info;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Opens `path` as it stands: a reparse point is opened itself, not followed.
HANDLE OpenAsItStands(const std::string& path, DWORD access, DWORD share) {
    return ::CreateFileW(SystemPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A folder's handle pins it: shared for reading and writing, never for
// deleting, which is what renaming it takes.
HANDLE OpenFolderHandle(const std::string& path, bool followLinks) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(SystemPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
}

PathKind KindOf(const BY_HANDLE_FILE_INFORMATION& info) {
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Link;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::File;
}

}  // namespace

Folder::Folder(Handle handle, std::string path) : handle_(handle), path_(std::move(path)) {
    try {
        const BY_HANDLE_FILE_INFORMATION info = InformationOf(Native(handle_), path_);
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) throw NameChanged();
        identity_ = IdentityOf(info);
    } catch (...) {
        Release();
        throw;
    }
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
    if (handle_ != kClosed) ::CloseHandle(Native(handle_));
    handle_ = kClosed;
}

Folder Folder::Open(const std::string& path, bool followLink) {
    if (path.find('\0') != std::string::npos) throw RuntimeError(kBadFileNameOrNumber, path);
    const HANDLE handle = OpenFolderHandle(path, followLink);
    if (handle == INVALID_HANDLE_VALUE) Fail(path);
    Folder folder(reinterpret_cast<Handle>(handle), path);
    if (KindOf(InformationOf(Native(folder.handle_), path)) == PathKind::Link) throw NameChanged();
    return folder;
}

Folder Folder::Child(const std::string& name, const FileIdentity& expected) const {
    CheckName(name, path_);
    const std::string path = Joined(path_, name);
    const HANDLE handle = OpenFolderHandle(path, false);
    if (handle == INVALID_HANDLE_VALUE) {
        if (IsMissing(::GetLastError())) throw NameChanged();
        Fail(path);
    }
    Folder child(reinterpret_cast<Handle>(handle), path);
    // Opened as it stands, a junction or link is itself, not a folder.
    if (KindOf(InformationOf(Native(child.handle_), path)) != PathKind::Folder || child.Identity() != expected)
        throw NameChanged();
    return child;
}

Folder Folder::Parent(const FileIdentity& expected) const {
    const std::string::size_type cut = path_.find_last_of("\\/");
    Folder parent = Open(cut == std::string::npos ? "." : path_.substr(0, cut == 0 ? 1 : cut));
    if (parent.Identity() != expected) throw NameChanged();
    return parent;
}

std::vector<std::string> Folder::Names() const {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW((SystemPath(path_) + L"\\*").c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) Fail(path_);
    std::vector<std::string> names;
    do {
        const std::string name = Utf8(entry.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

EntryInfo Folder::Look(const std::string& name) const {
    CheckName(name, path_);
    const std::string path = Joined(path_, name);
    const ScopedHandle handle(OpenAsItStands(path, FILE_READ_ATTRIBUTES, kShareAll));
    if (!handle.IsOpen()) {
        if (IsMissing(::GetLastError())) return {};
        Fail(path);
    }
    const BY_HANDLE_FILE_INFORMATION info = InformationOf(handle.Get(), path);
    EntryInfo entry;
    entry.kind = KindOf(info);
    entry.identity = IdentityOf(info);
    entry.links = info.nNumberOfLinks;
    if (entry.kind == PathKind::File) entry.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return entry;
}

SystemFile Folder::OpenFile(const std::string& name, const FileIdentity& expected) const {
    CheckName(name, path_);
    const std::string path = Joined(path_, name);
    const HANDLE handle = OpenAsItStands(path, GENERIC_READ, kShareAll);
    if (handle == INVALID_HANDLE_VALUE) Fail(path);
    SystemFile file = SystemFile::Adopt(reinterpret_cast<std::intptr_t>(handle), path);
    const BY_HANDLE_FILE_INFORMATION info = InformationOf(handle, path);
    if (KindOf(info) != PathKind::File || IdentityOf(info) != expected) throw NameChanged();
    return file;
}

namespace {

// Deletes the file open as `handle` itself, whatever name it stands under now.
bool DeleteOpen(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

void Folder::Remove(const std::string& name, const FileIdentity& expected) const {
    CheckName(name, path_);
    const std::string path = Joined(path_, name);
    const ScopedHandle handle(OpenAsItStands(path, DELETE | FILE_READ_ATTRIBUTES, kShareAll));
    if (!handle.IsOpen()) Fail(path);
    if (IdentityOf(InformationOf(handle.Get(), path)) != expected) throw NameChanged();
    if (!DeleteOpen(handle.Get())) Fail(path);
}

bool Folder::RemoveIfAbandoned(const std::string& name) const {
    CheckName(name, path_);
    // Its writer shares it with nobody: while it writes, this open fails.
    const ScopedHandle handle(OpenAsItStands(Joined(path_, name), DELETE | FILE_READ_ATTRIBUTES, 0));
    if (!handle.IsOpen()) return IsMissing(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.Get(), &info) || KindOf(info) != PathKind::File) return false;
    return DeleteOpen(handle.Get());
}

NewFile::NewFile(const Folder& folder, const std::string& name) : folder_(folder) {
    // Shared with nobody while it is written: a cleaner can delete it only
    // once its writer has let go of it.
    HANDLE handle = INVALID_HANDLE_VALUE;
    do {
        temporaryName_ = NewTemporaryName(name);
        handle = ::CreateFileW(SystemPath(Joined(folder.Path(), temporaryName_)).c_str(),
                               GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    } while (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS);
    if (handle == INVALID_HANDLE_VALUE)
        throw WriteFailure(FileError(static_cast<long>(::GetLastError()), folder.Path()));
    file_ = SystemFile::Adopt(reinterpret_cast<std::intptr_t>(handle), Joined(folder.Path(), name));
}

NewFile::~NewFile() {
    if (!placed_ && file_) DeleteOpen(Native(file_->NativeHandle()));
}

// Permission bits and owners are a POSIX matter; its access control list
// is its source's, not its folder's.
void NewFile::TakeOver(const NewFileTraits& source, const FileSecurity& security) {
    security.GiveTo(*file_);
    modified_ = source.modified;
}

NewFile::Placement NewFile::Place(const std::string& name, bool replace) {
    CheckName(name, folder_.Path());
    const std::string path = Joined(folder_.Path(), name);
    const EntryInfo standing = folder_.Look(name);
    if (standing.kind != PathKind::Missing) {
        if (!replace) return Placement::Exists;
        if (standing.kind != PathKind::File) return Placement::NotRegular;
    }
    const HANDLE handle = Native(file_->NativeHandle());
    // No longer hidden once it has its name.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) Fail(path);
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (modified_) basic.LastWriteTime.QuadPart = *modified_;
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) Fail(path);
    // Renamed by its handle: the file moved is the one written.
    const std::wstring target = SystemPath(path);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    if (!::SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Placement::Exists;
        throw WriteFailure(FileError(static_cast<long>(error), path));
    }
    placed_ = true;
    // Flushed already, it is let go so that others may open it at once.
    file_.reset();
    return Placement::Placed;
}

void NewFile::MakeDurable(std::span<NewFile* const> files) {
    for (NewFile* file : files)
        if (!::FlushFileBuffers(Native(file->file_->NativeHandle())))
            throw WriteFailure(FileError(static_cast<long>(::GetLastError()), file->folder_.Path()));
}

// A rename is written through by the file system itself.
void NewFile::MakeNamesDurable(std::span<NewFile* const>) {}

}  // namespace ciphora
