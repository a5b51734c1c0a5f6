// Loaded with LD_PRELOAD into ciphora by ConcurrentRuns.sh: before each call
// of a file's life that SLOW_STEPS names (comma separated: open, openat,
// linkat, renameat, unlinkat, syncfs, fsync, flock, close, or all), it
// sleeps a random time of 0 to SLOW_STEPS_MAX_US microseconds, so that two
// runs over one tree meet at every step in every order, as they do on a
// slow disk or a busy machine.

// The shim defines open and open64 both: neither may be renamed to the other
// (_GNU_SOURCE, for RTLD_NEXT, comes from CMake).
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

// A shim stands in for the C library's own functions, under their names
// (reserved ones included) and whatever their parameters are called there.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

enum Step { kOpen, kOpenAt, kLinkAt, kRenameAt, kUnlinkAt, kSyncFs, kFsync, kFlock, kClose, kSteps };
static const char* const kStepNames[kSteps] = {"open",   "openat", "linkat", "renameat", "unlinkat",
                                               "syncfs", "fsync",  "flock",  "close"};

// xorshift64*, one state per thread: the workers of a run draw apart.
static __thread uint64_t state;

static uint64_t Draw(void) {
    if (state == 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        state = ((uint64_t)getpid() << 32) ^ (uint64_t)syscall(SYS_gettid) ^ (uint64_t)now.tv_nsec ^
                ((uint64_t)now.tv_sec << 20) ^ 0x9E3779B97F4A7C15u;
    }
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Du;
}

static unsigned slowed;   // a bit for each step
static uint64_t longest;  // microseconds

static void ReadSettings(void) __attribute__((constructor));
static void ReadSettings(void) {
    const char* steps = getenv("SLOW_STEPS");
    const char* most = getenv("SLOW_STEPS_MAX_US");
    if (!steps || !most) return;
    longest = strtoull(most, NULL, 10);
    for (const char* name = steps; *name;) {
        const size_t length = strcspn(name, ",");
        for (int step = 0; step < kSteps; ++step)
            if ((length == 3 && strncmp(name, "all", 3) == 0) ||
                (length == strlen(kStepNames[step]) && strncmp(name, kStepNames[step], length) == 0))
                slowed |= 1u << step;
        name += length + (name[length] == ',');
    }
}

static void Pause(enum Step step) {
    if (!(slowed & (1u << step)) || longest == 0) return;
    const int saved = errno;
    const uint64_t micro = Draw() % (longest + 1);
    struct timespec wait = {(time_t)(micro / 1000000), (long)(micro % 1000000) * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    errno = saved;
}

// The next definition of `name`, looked up once.
#define REAL(name, type)                                        \
    ({                                                          \
        static void* next;                                      \
        void* found = __atomic_load_n(&next, __ATOMIC_ACQUIRE); \
        if (!found) {                                           \
            found = Next(#name);                                \
            __atomic_store_n(&next, found, __ATOMIC_RELEASE);   \
        }                                                       \
        (type) found;                                           \
    })
static void* Next(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) abort();  // a shim that cannot pass a call on must not pretend it did
    return found;
}

// O_TMPFILE holds O_DIRECTORY, so it is tested whole.
static int NeedsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// The mode that follows the flags of an open, when they create a file.
#define MODE_AFTER(flags)            \
    mode_t mode = 0;                 \
    if (NeedsMode(flags)) {          \
        va_list rest;                \
        va_start(rest, flags);       \
        mode = va_arg(rest, mode_t); \
        va_end(rest);                \
    }
#define OPEN_WRAPPER(name)                                                    \
    int name(const char* path, int flags, ...) {                              \
        MODE_AFTER(flags)                                                     \
        Pause(kOpen);                                                         \
        return REAL(name, int (*)(const char*, int, ...))(path, flags, mode); \
    }
#define OPENAT_WRAPPER(name)                                                           \
    int name(int at, const char* path, int flags, ...) {                               \
        MODE_AFTER(flags)                                                              \
        Pause(kOpenAt);                                                                \
        return REAL(name, int (*)(int, const char*, int, ...))(at, path, flags, mode); \
    }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

// What a fortified build calls instead.
int __open_2(const char* path, int flags) {
    Pause(kOpen);
    return REAL(__open_2, int (*)(const char*, int))(path, flags);
}
int __open64_2(const char* path, int flags) {
    Pause(kOpen);
    return REAL(__open64_2, int (*)(const char*, int))(path, flags);
}
int __openat_2(int at, const char* path, int flags) {
    Pause(kOpenAt);
    return REAL(__openat_2, int (*)(int, const char*, int))(at, path, flags);
}
int __openat64_2(int at, const char* path, int flags) {
    Pause(kOpenAt);
    return REAL(__openat64_2, int (*)(int, const char*, int))(at, path, flags);
}

int linkat(int from, const char* old, int to, const char* name, int flags) {
    Pause(kLinkAt);
    return REAL(linkat, int (*)(int, const char*, int, const char*, int))(from, old, to, name, flags);
}

int renameat(int from, const char* old, int to, const char* name) {
    Pause(kRenameAt);
    return REAL(renameat, int (*)(int, const char*, int, const char*))(from, old, to, name);
}

int renameat2(int from, const char* old, int to, const char* name, unsigned flags) {
    Pause(kRenameAt);
    return REAL(renameat2, int (*)(int, const char*, int, const char*, unsigned))(from, old, to, name, flags);
}

int unlinkat(int at, const char* name, int flags) {
    Pause(kUnlinkAt);
    return REAL(unlinkat, int (*)(int, const char*, int))(at, name, flags);
}

int syncfs(int descriptor) {
    Pause(kSyncFs);
    return REAL(syncfs, int (*)(int))(descriptor);
}

int fsync(int descriptor) {
    Pause(kFsync);
    return REAL(fsync, int (*)(int))(descriptor);
}

int flock(int descriptor, int operation) {
    Pause(kFlock);
    return REAL(flock, int (*)(int, int))(descriptor, operation);
}

int close(int descriptor) {
    Pause(kClose);
    return REAL(close, int (*)(int))(descriptor);
}

// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
