/*
 * Implements the same interface with Win32 calls. Arguments come from the UTF-16 command line,
 * converted to UTF-8. RunProgram joins the arguments into one command line, each quoted so that
 * CommandLineToArgvW splits it back the same way. When output is caught, it hands the program an
 * inheritable pipe end as standard output and reads the other end until a read fails or yields
 * nothing. It then waits and returns the exit code, and OwnedHandle closes pipe ends and the
 * process handle on every exit.
 */
#include "Process.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "RuntimeError.h"
#include "WindowsText.h"

namespace ciphora {

// As the system splits its own command line, in UTF-16: argv holds the ANSI
// code page's text.
std::vector<std::string> ProcessArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    // Index 1 skips the program's name; when CommandLineToArgvW returns null, the list stays
    // empty.
    for (int i = 1; arguments && i < count; ++i) utf8.push_back(Utf8(arguments[i]));
    ::LocalFree(arguments);
    return utf8;
}

// A write to a full disk or a closed pipe fails on Windows without ending
// anything.
void LetWritesFail() {}

void EndAsTheReaderLeft() {}

std::string ProgramPath() {
    // A length equal to the buffer's size means the path was cut off, so the buffer doubles and
    // the call repeats: 260, then 520.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throw FileError(static_cast<long>(::GetLastError()), "the program's path");
        if (length < path.size()) {
            path.resize(length);
            return Utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

namespace {

// One argument as CommandLineToArgvW reads it back: quoted when it holds a
// blank or a quote, with the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    // An empty argument must be quoted as "" or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, plus one that escapes the quote: a\"b becomes
        // "a\\\"b"; elsewhere they stay as they are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

class OwnedHandle {
public:
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { Close(); }
    HANDLE* Out() { return &handle_; }
    HANDLE Get() const { return handle_; }
    void Close() {
        // Resetting to null makes a second Close, such as the destructor's, do nothing.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, const OutputTaker& takeOutput) {
    std::wstring commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Utf16(argument));
    OwnedHandle reading;
    OwnedHandle writing;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (takeOutput) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // Both ends are made inheritable here; the next line takes that back for the read end, so
        // the program holds only the write end.
        if (!::CreatePipe(reading.Out(), writing.Out(), &inherited, 0))
            throw FileError(static_cast<long>(::GetLastError()), arguments.front());
        ::SetHandleInformation(reading.Get(), HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        // STARTF_USESTDHANDLES uses all three handles, so input and error are passed on as the
        // caller's own.
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writing.Get();
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION started{};
    // Handles are inherited only when a pipe is given.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, takeOutput ? TRUE : FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        throw FileError(static_cast<long>(::GetLastError()), arguments.front());
    ::CloseHandle(started.hThread);
    OwnedHandle process;
    *process.Out() = started.hProcess;
    // Without this close, ReadFile would never fail once the program ends, because this process
    // would still hold a write end; with no pipe it does nothing.
    writing.Close();
    if (takeOutput) {
        std::vector<char> buffer(std::size_t{1} << 16);
        DWORD got = 0;
        try {
            // The loop ends when ReadFile fails, as on a broken pipe after the program ends, or
            // reads zero bytes.
            while (::ReadFile(reading.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
                   got > 0)
                takeOutput(buffer.data(), got);
        } catch (...) {
            // The program's next write fails, and it ends.
            reading.Close();
            ::WaitForSingleObject(process.Get(), INFINITE);
            throw;
        }
    }
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.Get(), &status);
    // The exit code is passed on as the system reports it.
    return static_cast<int>(status);
}

void SetInheritedVariable(const std::string& name, const std::string& value) {
    const std::wstring wideName = Utf16(name);
    const std::wstring wideValue = Utf16(value);
    // A null value deletes the variable.
    if (!::SetEnvironmentVariableW(wideName.c_str(), value.empty() ? nullptr : wideValue.c_str()))
        throw FileError(static_cast<long>(::GetLastError()), name);
}

}  // namespace ciphora
