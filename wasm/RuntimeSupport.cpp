// What the C++ runtime needs and Debian's for wasm32 lacks, as it is built
// without threads and without unwinding.

#include <cstddef>
#include <cstdlib>

extern "C" {

// No unwinding: a call that throws ends in a trap, which the JavaScript side
// reports as a failure of the module. The library throws only where memory
// runs out, and libc++ traps there by itself.
void* __cxa_allocate_exception(std::size_t) noexcept { std::abort(); }

[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) { std::abort(); }

// The one thread a module runs never ends, so the destructors of its
// thread_local objects have nowhere to run.
int __cxa_thread_atexit(void (*)(void*), void*, void*) noexcept { return 0; }

}  // extern "C"
