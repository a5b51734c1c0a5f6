/*
 * Gives the tests POSIX versions of the system helpers: work run in a forked child that gives up
 * root, readers refused by clearing a file's mode, a file held under an exclusive lock, the files
 * a user would see, and the wording of two failures. The refusal and the lock last as long as
 * their objects, and their destructors undo them.
 */
#include "SystemTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace ciphora::testing {

// The child drops to group 65534 and then user 65534, but only when it runs as root. The group
// goes first because setgid is no longer allowed once the user is dropped. The parent turns exit
// code 255 into -1, as it does a crash or a signal, so work that returns 255 also reads as -1.
int RunUnprivileged(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
        // Only the low eight bits of an exit code reach the parent, so the result is masked: 300
        // comes back as 44.
        _exit(work() & 0xFF);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Mode 0 leaves no read bit for anyone. The destructor sets 0644, not the mode the file had
// before.
ReadersRefused::ReadersRefused(const std::string& path) : path_(path) { chmod(path_.c_str(), 0); }

ReadersRefused::~ReadersRefused() { chmod(path_.c_str(), 0644); }

// flock takes an advisory lock on the whole file, which holds until the destructor closes the
// descriptor.
HeldAsWriting::HeldAsWriting(const std::string& path) : handle_(open(path.c_str(), O_WRONLY)) {
    flock(static_cast<int>(handle_), LOCK_EX);
}

HeldAsWriting::~HeldAsWriting() { close(static_cast<int>(handle_)); }

// Nothing to do here, since a name starting with a dot already hides a file from VisibleFiles.
void HideFile(const std::string&) {}

std::vector<std::string> VisibleFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Directories and other non-regular entries are left out. Sorting makes the list
        // independent of directory order.
        if (!name.starts_with('.') && std::filesystem::is_regular_file(entry.path())) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

std::string SystemWords(SystemFailure failure) {
    return failure == SystemFailure::NoSuchFile ? "No such file or directory" : "Permission denied";
}

}  // namespace ciphora::testing
