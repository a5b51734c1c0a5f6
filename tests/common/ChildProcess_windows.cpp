/*
 * Starts a program with CreateProcessW and collects how it ended. The constructor turns the UTF-8
 * program and arguments into one UTF-16 command line. It also opens inheritable file handles for
 * standard input, output and errors and builds an edited environment block. The parent's copies of
 * those handles are closed once the start is attempted. Wait blocks until exit, reads the exit
 * code and, if asked, the peak working set. It caches the result for Kill, later Wait calls and
 * the destructor.
 */
#include "ChildProcess.h"

#include <windows.h>

#include <psapi.h>

#include <cwchar>
#include <stdexcept>
#include <vector>

#include "TestFiles.h"

namespace ciphora::testing {

namespace {

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Bytes that are no UTF-8 reach the child as U+FFFD, as a console passes them.
std::wstring Utf16(const std::string& text) {
    if (text.empty()) return {};
    // The first call, with no buffer, returns the UTF-16 length, and the second fills a string of
    // exactly that length.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
    // TRUE marks the handle inheritable, so CreateProcessW with inheritance on can pass it to the
    // child.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Sharing read, write and delete lets the test open, read or remove the file while the child
    // still holds it.
    return CreateFileW(Utf8Path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherited, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// This process's environment with the changes made, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const ChildOptions& options) {
    std::vector<std::wstring> variables;
    wchar_t* current = GetEnvironmentStringsW();
    // The strings are packed one after another, each ended by a null, and an empty string ends the
    // block.
    for (const wchar_t* entry = current; *entry; entry += wcslen(entry) + 1) variables.emplace_back(entry);
    FreeEnvironmentStringsW(current);
    for (const auto& [name, value] : options.environment) {
        const std::wstring prefix = Utf16(name) + L"=";
        // Every variable starting with "NAME=" is removed first. A change with no value therefore
        // only deletes, and one with a value replaces the old entry instead of adding a second.
        std::erase_if(variables, [&](const std::wstring& variable) { return variable.starts_with(prefix); });
        if (value) variables.push_back(prefix + Utf16(*value));
    }
    std::wstring block;
    for (const std::wstring& variable : variables) block += variable + L'\0';
    // The extra null ends the block after the last variable's own null.
    return block + L'\0';
}

// One argument as CommandLineToArgvW and the C runtime read it back:
// backslashes are doubled only before a quote.
std::wstring Quoted(const std::wstring& argument) {
    // An argument with no blank, tab, newline, vertical tab or quote passes as is. An empty one
    // still gets quotes, so it is not lost.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes before a quote is doubled and one more escapes the quote; elsewhere
        // backslashes stay single. So a\"b becomes "a\\\"b".
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

std::vector<std::string> EmulatorCommand() { return {}; }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const ChildOptions& options)
    : options_(options) {
    // The program is always quoted, so a path with blanks stays one word.
    std::wstring commandLine = L"\"" + Utf16(program) + L"\"";
    for (const std::string& argument : arguments)
        commandLine += L" " + (options.quoteArguments ? Quoted(Utf16(argument)) : Utf16(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    std::vector<HANDLE> opened;
    const auto standard = [&](const std::string& path, DWORD access, DWORD disposition, DWORD inherited) {
        // An empty path hands the child this process's own standard handle.
        if (path.empty()) return GetStdHandle(inherited);
        opened.push_back(Inheritable(path, access, disposition));
        return opened.back();
    };
    startup.hStdInput = standard(options.inputPath, GENERIC_READ, OPEN_EXISTING, STD_INPUT_HANDLE);
    startup.hStdOutput = standard(options.outputPath, GENERIC_WRITE, CREATE_ALWAYS, STD_OUTPUT_HANDLE);
    startup.hStdError = standard(options.errorsPath, GENERIC_WRITE, CREATE_ALWAYS, STD_ERROR_HANDLE);
    std::wstring environment = EnvironmentBlock(options);
    PROCESS_INFORMATION started{};
    // Inheritance must be on for the handles in startup to reach the child, and
    // CREATE_UNICODE_ENVIRONMENT matches the wide environment block.
    const bool ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                   environment.data(), nullptr, &startup, &started);
    // Closed whether or not the start succeeded, so the throw below leaves no handle open.
    for (HANDLE handle : opened) CloseHandle(handle);
    if (!ok) throw std::runtime_error("cannot start " + program);
    CloseHandle(started.hThread);
    process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
    id_ = started.dwProcessId;
}

ChildProcess::~ChildProcess() {
    // Waits before closing, so the handle stays valid for GetExitCodeProcess.
    Wait();
    CloseHandle(Native(process_));
}

void ChildProcess::Kill() {
    // Exit code 137 matches kKilledStatus, the status a SIGKILL gives on POSIX systems.
    if (!exit_) TerminateProcess(Native(process_), 128 + 9);
}

ChildExit ChildProcess::Wait() {
    if (exit_) return *exit_;
    WaitForSingleObject(Native(process_), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(Native(process_), &code);
    ChildExit result{static_cast<int>(code), std::nullopt};
    PROCESS_MEMORY_COUNTERS memory{};
    // The handle of the exited process still answers the memory query, and the peak working set in
    // bytes is turned into KiB.
    if (options_.measureMemory && GetProcessMemoryInfo(Native(process_), &memory, sizeof memory) &&
        memory.PeakWorkingSetSize > 0)
        result.peakKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    exit_ = result;
    return result;
}

}  // namespace ciphora::testing
