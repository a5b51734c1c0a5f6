#pragma once

#include <mutex>

namespace ciphora {

// std::mutex, where the C++ library has threads. The WebAssembly modules run
// on one thread, with a C++ library that has none: there a Mutex has nothing
// to wait for.
#if defined(_LIBCPP_HAS_NO_THREADS)
class Mutex {
public:
    void lock() {}
    void unlock() {}
};
#else
using Mutex = std::mutex;
#endif

// Holds a Mutex from its construction to its end.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace ciphora
