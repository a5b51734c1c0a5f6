#include "Process.h"

#include <signal.h>

#include <csignal>

namespace ciphora {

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
    static_cast<void>(::sigprocmask(SIG_UNBLOCK, &pipe, nullptr));
    static_cast<void>(std::raise(SIGPIPE));
}

}  // namespace ciphora
