/*
 * Gives the tests Windows versions of the system helpers, where access is refused through share
 * modes rather than permission bits. A file opened with no sharing keeps every other open out
 * until its handle closes. Work runs in this process, hidden files are marked by attribute, and
 * failure texts come from the system's message table. Names are handed back as UTF-8 so they
 * compare with the tests' own strings.
 */
#include "SystemTestSupport.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "TestFiles.h"

namespace ciphora::testing {

// No privilege change is made here: the work runs directly and its whole return value comes back.
int RunUnprivileged(const std::function<int()>& work) { return work(); }

// Share mode 0 makes every other open fail while this handle is held, whatever access it asks for.
ReadersRefused::ReadersRefused(const std::string& path) : path_(path) {
    const HANDLE held =
        CreateFileW(Utf8Path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    handle_ = reinterpret_cast<std::intptr_t>(held);
}

// A failed open leaves INVALID_HANDLE_VALUE, which is not closed.
ReadersRefused::~ReadersRefused() {
    if (reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// The file is opened for writing with no sharing, so no other open of it succeeds until the
// destructor closes the handle.
HeldAsWriting::HeldAsWriting(const std::string& path)
    : handle_(reinterpret_cast<std::intptr_t>(CreateFileW(Utf8Path(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

HeldAsWriting::~HeldAsWriting() {
    if (reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void HideFile(const std::string& path) {
    const std::wstring wide = Utf8Path(path).native();
    // The hidden flag is added to the attributes the file already has, so the others are kept.
    SetFileAttributesW(wide.c_str(), GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_HIDDEN);
}

std::vector<std::string> VisibleFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(folder))) {
        const DWORD attributes = GetFileAttributesW(entry.path().c_str());
        // Entries that are directories or hidden, system or device files are left out, as are
        // entries whose attributes cannot be read.
        const DWORD unseen =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & unseen) == 0)
            names.push_back(Utf8Text(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

std::string SystemWords(SystemFailure failure) {
    const DWORD error = failure == SystemFailure::NoSuchFile ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 512, nullptr);
    // The returned length excludes the terminating NUL. System messages end with a line break,
    // which the loop strips along with trailing spaces.
    std::wstring words(text, length);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) words.pop_back();
    return Utf8Text(std::filesystem::path(words));
}

}  // namespace ciphora::testing
