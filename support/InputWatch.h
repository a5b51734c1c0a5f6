#pragma once

#include <chrono>

#include "SystemFile.h"

namespace ciphora {

// Watches `file`, a pipe, for input for up to `budget` without sleeping, and
// returns as soon as there is some to read, or the writer is gone, or it
// cannot tell. A process that answers another's requests one at a time,
// while the other waits on each answer, would otherwise sleep and be woken
// between every two: on a virtual machine a wakeup can cost more than the
// answer, and watching saves it whenever the next request comes soon.
// Returns at once where this process may use one processor's time only
// (its affinity, or a control group's CPU limit, as in a container), as
// watching there would keep the other process from writing.
void WatchForInput(const SystemFile& file, std::chrono::microseconds budget);

}  // namespace ciphora
