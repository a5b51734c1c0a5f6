/*
 * Answers what a path names from its attributes, and resolves where its links end by opening the
 * path and asking the system for its final normalized name.
 */
#include "FileTree.h"

#include <windows.h>

#include "RuntimeError.h"
#include "WindowsHandle.h"
#include "WindowsText.h"

namespace ciphora {

PathInfo LookAt(const std::string& path, bool followLinks) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Utf16(path).c_str(), GetFileExInfoStandard, &data)) return {};
    const DWORD attributes = data.dwFileAttributes;
    // This is checked before the folder bit, so a reparse point that is also a folder is reported
    // as a Link when links are not followed.
    if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return {PathKind::Link, 0};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {PathKind::Folder, 0};
    if (attributes & FILE_ATTRIBUTE_DEVICE) return {PathKind::Other, 0};
    return {PathKind::File, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow};
}

std::optional<std::string> LinkEnd(const std::string& path) {
    const ScopedHandle handle(::CreateFileW(Utf16(path).c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsOpen()) return std::nullopt;
    // The first call, with no buffer, gives the length needed including the terminator. The second
    // returns the characters written without it, and the resize keeps only those.
    const DWORD length = ::GetFinalPathNameByHandleW(handle.Get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
    std::wstring end(length, L'\0');
    end.resize(::GetFinalPathNameByHandleW(handle.Get(), end.data(), length, FILE_NAME_NORMALIZED));
    // The extended-length prefix is removed: "\\?\UNC\server\share" becomes "\\server\share", and
    // any other result loses its first four characters.
    if (end.starts_with(L"\\\\?\\UNC\\"))
        end = L"\\\\" + end.substr(8);
    else if (end.starts_with(L"\\\\?\\"))
        end = end.substr(4);
    return Utf8(end);
}

}  // namespace ciphora
