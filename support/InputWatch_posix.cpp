#include "InputWatch.h"

#include <poll.h>
#include <sched.h>

namespace ciphora {

namespace {

bool MayRunOnSeveralProcessors() {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    return sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) > 1;
}

}  // namespace

void WatchForInput(const SystemFile& file, std::chrono::microseconds budget) {
    static const bool worthWatching = MayRunOnSeveralProcessors();
    if (!worthWatching) return;
    pollfd watched{static_cast<int>(file.NativeHandle()), POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + budget;
    while (poll(&watched, 1, 0) == 0 && std::chrono::steady_clock::now() < end) {
    }
}

}  // namespace ciphora
