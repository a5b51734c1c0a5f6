/*
 * Implements the process interface with POSIX calls. RunProgram copies the arguments into a
 * null-terminated argv and builds spawn settings that give the child default SIGPIPE and SIGXFSZ
 * handling, which LetWritesFail turns off here. When output is to be caught, it puts a pipe's
 * write end on the child's standard output, reads the pipe to its end, and then waits for the
 * child. Pipe and SpawnSettings release what they hold however RunProgram leaves, exceptions
 * included.
 */
#include "Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "RuntimeError.h"

extern char** environ;

namespace ciphora {

// argv[0], the program's own name, is skipped, so argc 1 gives an empty list.
std::vector<std::string> ProcessArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void LetWritesFail() {
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

void EndAsTheReaderLeft() {
    static_cast<void>(std::signal(SIGPIPE, SIG_DFL));
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // A blocked SIGPIPE would only stay pending after raise; once it is unblocked, the default
    // action ends the process.
    static_cast<void>(::sigprocmask(SIG_UNBLOCK, &pipe, nullptr));
    static_cast<void>(std::raise(SIGPIPE));
}

std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the failure is raised under that path's name.
    if (error) throw FileError(error.value(), "/proc/self/exe");
    return executable.string();
}

namespace {

// Descriptors closed however the function that holds them leaves.
struct Pipe {
    std::array<int, 2> ends{-1, -1};
    Pipe() {
        // Close-on-exec keeps both ends out of the spawned program except the copy dup2 puts on
        // its standard output; a stray write end elsewhere would keep the read from ever seeing
        // its end.
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw FileError(errno, "pipe");
    }
    ~Pipe() {
        for (const int end : ends)
            if (end >= 0) ::close(end);
    }
    void Close(int which) {
        ::close(ends[static_cast<std::size_t>(which)]);
        // Setting -1 stops the destructor from closing the number a second time, when it may
        // already belong to another file.
        ends[static_cast<std::size_t>(which)] = -1;
    }
};

struct SpawnSettings {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // This process lets writes to a gone reader fail; the program gets
        // the usual signals back.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Without this flag the set is not applied; ignored signals stay ignored across exec, so
        // the program would inherit SIG_IGN.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

namespace {

// Hands everything the descriptor gives to `take`, up to its end.
void ReadAll(int descriptor, const OutputTaker& take) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        // EINTR retries; any other read error ends the reading like the end of the data, and the
        // status still comes from Wait.
        if (got > 0)
            take(buffer.data(), static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
}

int Wait(pid_t child, const std::string& name) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw FileError(errno, name);
    // A program killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, const OutputTaker& takeOutput) {
    // posix_spawnp wants writable char pointers, so it gets copies and the caller's strings stay
    // untouched.
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& copy : copies) argv.push_back(copy.data());
    argv.push_back(nullptr);
    std::optional<Pipe> caught;
    SpawnSettings settings;
    if (takeOutput) {
        caught.emplace();
        posix_spawn_file_actions_adddup2(&settings.actions, caught->ends[1], STDOUT_FILENO);
    }
    pid_t child = 0;
    if (const int error =
            ::posix_spawnp(&child, argv[0], &settings.actions, &settings.attributes, argv.data(), environ))
        throw FileError(error, arguments.front());
    if (caught) {
        // Only after this end is closed here does the read return 0 once the program closes its
        // copy; otherwise ReadAll would block forever.
        caught->Close(1);
        try {
            ReadAll(caught->ends[0], takeOutput);
        } catch (...) {
            // The program's next write fails, and it ends.
            caught->Close(0);
            // The status is dropped: the taker's exception is what is passed on.
            Wait(child, arguments.front());
            throw;
        }
    }
    return Wait(child, arguments.front());
}

void SetInheritedVariable(const std::string& name, const std::string& value) {
    if ((value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1)) != 0)
        throw FileError(errno, name);
}

}  // namespace ciphora
