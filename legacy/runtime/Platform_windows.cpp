/*
 * Finds the executable's directory on Windows by asking for the module file name in a growing wide
 * buffer. It then cuts the name at the last slash or backslash and converts the result to UTF-8. A
 * drive or slash root keeps its separator, and a failure gives an empty text.
 */
#include "Platform.h"

#include <windows.h>

#include <string>

#include "support/WindowsText.h"

namespace ciphora {

std::string Platform::ApplicationDirectory() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result that fills the whole buffer may be cut short, so the loop only accepts a length
        // below the buffer size. Otherwise it doubles the buffer (260, 520, 1040 …) and asks
        // again.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // "C:\dir\ciphora.exe" -> "C:\dir"; "C:\ciphora.exe" -> "C:\".
    const auto separator = path.find_last_of(L"\\/");
    // A name without any separator yields an empty directory.
    if (separator == std::wstring::npos) return {};
    const bool root = separator == 0 || (separator == 2 && path[1] == L':');
    path.resize(root ? separator + 1 : separator);
    return Utf8(path);
}

}  // namespace ciphora
