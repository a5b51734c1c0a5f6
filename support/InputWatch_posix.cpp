#include "InputWatch.h"

#include <poll.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace ciphora {

namespace {

int ProcessorsInAffinity() {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    return sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 1;
}

// The processors' worth of time the control groups (version 2) of this
// process allow it, where one limits it, as a container's CPU limit does:
// each group's cpu.max holds "QUOTA PERIOD", or "max PERIOD" for no limit.
std::optional<double> ProcessorsInCpuQuota() {
    std::ifstream memberships("/proc/self/cgroup");
    std::string line;
    std::string group;
    while (std::getline(memberships, line))
        if (line.starts_with("0::")) group = line.substr(3);
    if (group.empty()) return std::nullopt;
    const std::filesystem::path root = "/sys/fs/cgroup";
    std::optional<double> allowed;
    for (std::filesystem::path folder = root / std::filesystem::path(group).relative_path();;
         folder = folder.parent_path()) {
        std::ifstream cpuMax(folder / "cpu.max");
        std::string quota;
        double period = 0;
        double microseconds = 0;
        if (std::getline(cpuMax, line) && std::istringstream(line) >> quota >> period && quota != "max" && period > 0 &&
            std::istringstream(quota) >> microseconds)
            allowed = std::min(allowed.value_or(microseconds / period), microseconds / period);
        if (folder == root || folder.parent_path() == folder) break;
    }
    return allowed;
}

bool MayRunOnSeveralProcessors() { return ProcessorsInAffinity() > 1 && ProcessorsInCpuQuota().value_or(2) >= 2; }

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
