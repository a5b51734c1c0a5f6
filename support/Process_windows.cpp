#include "Process.h"

#include <windows.h>

#include <shellapi.h>

#include "WindowsText.h"

namespace ciphora {

// As the system splits its own command line, in UTF-16: argv holds the ANSI
// code page's text.
std::vector<std::string> ProcessArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; arguments && i < count; ++i) utf8.push_back(Utf8(arguments[i]));
    ::LocalFree(arguments);
    return utf8;
}

// A write to a full disk or a closed pipe fails on Windows without ending
// anything.
void LetWritesFail() {}

void EndAsTheReaderLeft() {}

}  // namespace ciphora
