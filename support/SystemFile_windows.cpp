/*
 * Opens, creates, reads, writes, locks and inspects files through Win32 handles, which SystemFile
 * keeps as integers that Native turns back into HANDLEs. Most opening goes through OpenHandle. It
 * converts the UTF-8 path to UTF-16, shares the file every way, and reports a refused directory as
 * a path or file access error rather than the system's code. Devices are recognised by name in
 * NamesADevice, so ResolveOutput and OpenRegularForAppending decide on them before opening
 * anything. Reads and writes go in pieces no larger than one transfer, the positional ones through
 * OVERLAPPED offsets, and both Release and Close leave the handle marked closed.
 */
#include "SystemFile.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cwchar>

#include "RuntimeError.h"
#include "WindowsText.h"

namespace ciphora {

namespace {

// Other handles, in this process or another, may keep reading, writing or deleting the file while
// this one holds it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One ReadFile or WriteFile call moves at most this much.
constexpr std::size_t kLargestTransfer = 1u << 30;

// Handles travel through SystemFile as integers; this turns one back for the Win32 calls.
HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool IsDirectory(const std::wstring& path) {
    // False when the attributes cannot be read, so a missing path counts as no directory.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::intptr_t OpenHandle(const std::string& path, DWORD access, DWORD disposition) {
    // An embedded NUL would end the wide name early and open a shorter path, so it is refused
    // before conversion.
    if (path.find('\0') != std::string::npos) throw RuntimeError(kBadFileNameOrNumber);
    const std::wstring wide = Utf16(path);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // The error is read at once, before IsDirectory's own system call can replace it.
        const DWORD error = ::GetLastError();
        // A directory is no file to open, whatever the system calls it.
        if (error == ERROR_ACCESS_DENIED && IsDirectory(wide)) throw RuntimeError(kPathFileAccessError);
        // The error carries the system's number and the UTF-8 path as the caller gave it.
        throw FileError(static_cast<long>(error), path);
    }
    return reinterpret_cast<std::intptr_t>(handle);
}

// Sizes above kLargestTransfer are capped, so the cast to DWORD never truncates. A 3 GiB request
// becomes one 1 GiB piece: ReadAt and Write loop for the rest, while Read returns after one piece.
DWORD Chunk(std::size_t size) { return static_cast<DWORD>(std::min(size, kLargestTransfer)); }

// Names that the system gives to devices in every folder: "NUL", "con.txt",
// "COM1:", and everything under \\.\ .
bool NamesADevice(std::string_view path) {
    if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return true;
    std::string_view name = path;
    // Trace for "C:\dir\Com1.log:": the trailing colon goes, the text after the last separator or
    // colon is "Com1.log", cutting at the first dot or blank leaves "Com1", and upper-casing gives
    // "COM1".
    if (name.ends_with(':')) name.remove_suffix(1);
    // When there is no separator, npos + 1 wraps to zero and the whole name is kept; likewise npos
    // as the length below keeps everything.
    name = name.substr(name.find_last_of("\\/:") + 1);
    name = name.substr(0, name.find_first_of(". "));
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 6> kDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end()) return true;
    // COM and LPT count only with a single digit from 1 to 9 after them, so "COM0" and "COM10" are
    // ordinary names here.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

}  // namespace

SystemFile SystemFile::OpenForReading(const std::string& path) {
    // OPEN_EXISTING makes a missing file fail with the system's error instead of being created.
    return {OpenHandle(path, GENERIC_READ, OPEN_EXISTING), path};
}

// Probing opens exactly as reading does on this platform.
SystemFile SystemFile::OpenToProbe(const std::string& path) { return OpenForReading(path); }

// CREATE_NEW fails when the name already exists, so two creators of the same name never both
// succeed.
SystemFile SystemFile::CreateExclusively(const std::string& path) {
    // A new file's security is its folder's: private where the user's files are.
    return {OpenHandle(path, GENERIC_WRITE, CREATE_NEW), path};
}

SystemFile SystemFile::CreateScratch() {
    // Room for MAX_PATH + 1 characters; GetTempPathW returns the length it wrote, or zero on
    // failure, which leaves the folder empty and is caught below.
    std::wstring folder(MAX_PATH + 1, L'\0');
    folder.resize(::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()));
    std::wstring name(MAX_PATH + 1, L'\0');
    // With zero as the unique number, GetTempFileNameW picks a name with the "cph" prefix and
    // creates the file, so the name is taken before it is reopened.
    if (folder.empty() || ::GetTempFileNameW(folder.c_str(), L"cph", 0, name.data()) == 0)
        throw FileError(static_cast<long>(::GetLastError()), Utf8(folder));
    // The buffer is cut at the terminator, so the string holds only the name.
    name.resize(std::wcslen(name.c_str()));
    // GetTempFileNameW made the file; it is opened again to be deleted on close.
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, TRUNCATE_EXISTING,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // If the reopen fails, the empty file that GetTempFileNameW made is removed; the error was
    // read first, so DeleteFileW cannot replace it.
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(name.c_str());
        throw FileError(static_cast<long>(error), Utf8(name));
    }
    // Only delete sharing was granted, so a later open that asks to read or write fails; the file
    // is deleted when its last handle closes.
    return {reinterpret_cast<std::intptr_t>(handle), Utf8(name)};
}

void RemoveFile(const std::string& path) {
    // Any failure, a missing file included, throws the system's error with the path.
    if (!::DeleteFileW(Utf16(path).c_str())) throw FileError(static_cast<long>(::GetLastError()), path);
}

// Handles have no limit a run of files comes near.
std::size_t OpenFilesAllowed() { return std::size_t{1} << 16; }

SystemFile SystemFile::OpenForAppending(const std::string& path) {
    // Append access alone puts every write at the end; reading is there
    // because locking asks for it.
    return {OpenHandle(path, GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS), path};
}

ResolvedOutput SystemFile::ResolveOutput(const std::string& path) {
    // An ordinary name is returned with no open file once it is known not to be a directory. A
    // device name is opened for writing now, and OPEN_EXISTING ensures nothing is created.
    if (path.find('\0') != std::string::npos) throw RuntimeError(kBadFileNameOrNumber);
    if (!NamesADevice(path)) {
        if (IsDirectory(Utf16(path))) throw RuntimeError(kPathFileAccessError);
        return {path, std::nullopt};
    }
    return {path, SystemFile(OpenHandle(path, GENERIC_WRITE, OPEN_EXISTING), path)};
}

bool NameTheSameFile(const std::string& first, const std::string& second) {
    // Opened for no access at all: only to be told which file it is.
    const auto identity = [](const std::string& path) -> std::optional<FileIdentity> {
        // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened this way too.
        const HANDLE file = ::CreateFileW(Utf16(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::nullopt;
        try {
            // A RuntimeError while querying counts as no identity.
            return SystemFile::Adopt(reinterpret_cast<std::intptr_t>(file), path).Identity();
        } catch (const RuntimeError&) {
            return std::nullopt;
        }
    };
    const std::optional<FileIdentity> one = identity(first);
    // The second path is opened only when the first gave an identity, and two paths that both fail
    // compare unequal. Equal means the same volume serial and file index, which hard links to one
    // file share.
    return one && one == identity(second);
}

SystemFile SystemFile::StandardInput() {
    // The label given here is what FileError reports as the path.
    return {reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_INPUT_HANDLE)), "standard input"};
}

SystemFile SystemFile::StandardOutput() {
    return {reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_OUTPUT_HANDLE)), "standard output"};
}

void SystemFile::Release() noexcept {
    // A second call, or a call after Close, finds kClosed and does nothing; a failed CloseHandle
    // is ignored, as noexcept requires.
    if (handle_ != kClosed) ::CloseHandle(Native(handle_));
    handle_ = kClosed;
}

// True only for disk files; consoles, pipes and character devices report other types.
bool SystemFile::IsOrdinary() const { return ::GetFileType(Native(handle_)) == FILE_TYPE_DISK; }

std::uint64_t SystemFile::Size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Native(handle_), &size)) throw FileError(static_cast<long>(::GetLastError()), path_);
    return static_cast<std::uint64_t>(size.QuadPart);
}

NewFileTraits SystemFile::Traits(bool withTime) const {
    FILETIME written{};
    // Without withTime, or when the time cannot be read, the traits stay at their defaults.
    if (!withTime || !::GetFileTime(Native(handle_), nullptr, nullptr, &written)) return {};
    NewFileTraits traits;
    // The two halves join into one 64-bit count; for example, high 1 and low 5 give 4294967301.
    traits.modified = static_cast<FileTime>((std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime);
    return traits;
}

namespace {
BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) throw FileError(static_cast<long>(::GetLastError()), path);
    return info;
}
}  // namespace

SystemFile SystemFile::OpenRegularForAppending(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw RuntimeError(kBadFileNameOrNumber);
    // A device is known by its name and never opened, as opening can act on it.
    if (NamesADevice(path)) throw NotRegularFile(false);
    const std::wstring wide = Utf16(path);
    // The reparse point itself is opened, never what it leads to; reading is
    // there because locking asks for it.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A directory, or a link to one, is refused as what it is.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        // Only an access-denied failure on a path whose attributes can be read is told apart. A
        // reparse point is tested before a directory, so a link to a directory throws
        // NotRegularFile(true).
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw NotRegularFile(true);
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw NotRegularFile(false);
        }
        throw FileError(static_cast<long>(error), path);
    }
    SystemFile file(reinterpret_cast<std::intptr_t>(handle), path);
    // A successful open is checked again, because it may have reached something other than a disk
    // file, or a reparse point or directory opened as itself.
    if (::GetFileType(handle) != FILE_TYPE_DISK) throw NotRegularFile(false);
    const DWORD attributes = InformationOf(handle, path).dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw NotRegularFile(true);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw NotRegularFile(false);
    return file;
}

std::uint64_t SystemFile::Links() const { return InformationOf(Native(handle_), path_).nNumberOfLinks; }

FileStatus SystemFile::Status() const {
    FileStatus status;
    status.ordinary = IsOrdinary();
    // For anything but a disk file only ordinary is set, to false; the other fields keep their
    // defaults.
    if (!status.ordinary) return status;
    const BY_HANDLE_FILE_INFORMATION info = InformationOf(Native(handle_), path_);
    // Size, link count and write time all come from one query of the handle.
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    status.links = info.nNumberOfLinks;
    status.traits.modified = static_cast<FileTime>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                                   info.ftLastWriteTime.dwLowDateTime);
    return status;
}

FileIdentity SystemFile::Identity() const {
    const BY_HANDLE_FILE_INFORMATION info = InformationOf(Native(handle_), path_);
    // The index is its two 32-bit halves joined, high half first.
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::size_t SystemFile::Read(void* buffer, std::size_t size) {
    DWORD got = 0;
    // This makes one call of at most one transfer. It may return fewer bytes than asked, and
    // returns 0 at the end of a file or when a pipe's writer has closed.
    if (!::ReadFile(Native(handle_), buffer, Chunk(size), &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        throw FileError(static_cast<long>(error), path_);
    }
    return got;
}

std::size_t SystemFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    std::size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    // Loops until size bytes are in or the file ends, so a short count means the end was reached.
    // A 3 GiB request is read as 1 GiB pieces at offset, offset + 1 GiB and offset + 2 GiB.
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        // Offset takes the low 32 bits of the position and OffsetHigh the high ones.
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        if (!::ReadFile(Native(handle_), bytes + done, Chunk(size - done), &got, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            throw FileError(static_cast<long>(error), path_);
        }
        // A successful read of zero bytes also marks the end and keeps the loop from spinning.
        if (got == 0) break;
        done += got;
    }
    return done;
}

void SystemFile::Write(std::string_view data) {
    // Either everything is written or an error is thrown; after a partial write the view moves
    // past what went out and the rest is tried again.
    while (!data.empty()) {
        DWORD written = 0;
        if (!::WriteFile(Native(handle_), data.data(), Chunk(data.size()), &written, nullptr))
            throw FileError(static_cast<long>(::GetLastError()), path_);
        data.remove_prefix(written);
    }
}

void SystemFile::WriteAt(std::uint64_t offset, std::string_view data) const {
    while (!data.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!::WriteFile(Native(handle_), data.data(), Chunk(data.size()), &written, &at))
            throw FileError(static_cast<long>(::GetLastError()), path_);
        data.remove_prefix(written);
        // The offset advances with the view, so each piece lands right after the previous one.
        offset += written;
    }
}

bool SystemFile::TryLock() {
    OVERLAPPED whole{};
    // Asks without waiting for an exclusive lock on the whole range, with MAXDWORD in both halves
    // of the length starting at offset 0.
    if (::LockFileEx(Native(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &whole))
        return true;
    const DWORD error = ::GetLastError();
    // A lock violation or ERROR_IO_PENDING both mean the lock is not taken, and return false; any
    // other error throws.
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
    throw FileError(static_cast<long>(error), path_);
}

void SystemFile::Close() {
    const HANDLE handle = Native(handle_);
    // The handle is marked closed before closing, so if CloseHandle fails and throws, Release
    // finds nothing left to close.
    handle_ = kClosed;
    if (!::CloseHandle(handle)) throw FileError(static_cast<long>(::GetLastError()), path_);
}

}  // namespace ciphora
