/*
 * Spins on the pipe without sleeping until bytes wait in it, PeekNamedPipe fails, or the budget
 * ends; a process held to one processor skips the spin.
 */
#include "InputWatch.h"

#include <windows.h>

#include <bit>

namespace ciphora {

namespace {

bool MayRunOnSeveralProcessors() {
    DWORD_PTR processors = 0;
    DWORD_PTR system = 0;
    // When the affinity mask cannot be read, spinning is skipped.
    return GetProcessAffinityMask(GetCurrentProcess(), &processors, &system) && std::popcount(processors) > 1;
}

}  // namespace

void WatchForInput(const SystemFile& file, std::chrono::microseconds budget) {
    static const bool worthWatching = MayRunOnSeveralProcessors();
    if (!worthWatching) return;
    const HANDLE pipe = reinterpret_cast<HANDLE>(file.NativeHandle());
    const auto end = std::chrono::steady_clock::now() + budget;
    DWORD waiting = 0;
    // A failed peek, as when the writer has closed its end, also ends the spin.
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0 &&
           std::chrono::steady_clock::now() < end) {
    }
}

}  // namespace ciphora
