#pragma once

// Starting a program from a small single-threaded process (the child launcher, the child
// supervisor) without copying that process's memory. A copy is what makes fork slow: every page
// table is duplicated and write-protected, several times the cost of the exec that throws it
// away. A child started with CLONE_VM runs in our memory on a stack of its own until its exec
// gives it its own, as posix_spawn's does; unlike posix_spawn's (CLONE_VFORK) we do not wait for
// that exec, which may wait on a file system that stopped answering (the program file, the
// working folder), so the starting process never waits on what only the child needs.
//
// Until its exec the child shares our memory and, with it, our thread's storage: errno too. So
// it calls the kernel directly (`kernel_call`), never through a libc wrapper that may write
// errno or anything else of ours, and it may only read what we do not change until its exec
// (its stack and its request stay untouched until `exec_seen` closes).
//
// Available on x86-64 and AArch64; elsewhere `kSharedMemoryStart` is false and the callers copy
// their memory as fork does.

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <type_traits>

namespace tessaline::shared_memory_start {

#if defined(__x86_64__) || defined(__aarch64__)
inline constexpr bool kSharedMemoryStart = true;
#else
inline constexpr bool kSharedMemoryStart = false;
#endif

// The kernel's call `number` with its arguments: the result, or -errno. Writes nothing of ours.
inline long kernel_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0,
                        long f = 0) {
#if defined(__x86_64__)
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    register long r9 __asm__("r9") = f;
    long result = number;
    __asm__ volatile("syscall"
                     : "+a"(result)
                     : "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
    return result;
#elif defined(__aarch64__)
    register long x8 __asm__("x8") = number;
    register long x0 __asm__("x0") = a;
    register long x1 __asm__("x1") = b;
    register long x2 __asm__("x2") = c;
    register long x3 __asm__("x3") = d;
    register long x4 __asm__("x4") = e;
    register long x5 __asm__("x5") = f;
    __asm__ volatile("svc #0"
                     : "+r"(x0)
                     : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5)
                     : "memory");
    return x0;
#else
    (void)number, (void)a, (void)b, (void)c, (void)d, (void)e, (void)f;
    return -ENOSYS;
#endif
}

// One argument as the kernel takes it: a number, or an address.
template <typename T> long as_argument(T value) {
    if constexpr (std::is_null_pointer_v<T>) {
        return 0;
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<long>(value);
    } else {
        return static_cast<long>(value);
    }
}

template <typename... Args> long call(long number, Args... args) {
    return kernel_call(number, as_argument(args)...);
}

// The kernel's signal set, as its signal calls take it: glibc's own two (32 and 33) included.
using KernelSigset = unsigned long;
inline constexpr KernelSigset kEverySignal = ~KernelSigset{0};

inline void set_blocked(KernelSigset signals) {
    (void)call(SYS_rt_sigprocmask, SIG_SETMASK, &signals, nullptr, sizeof signals);
}

// Every signal's action back to its default (those that cannot change refuse, and stay so).
inline void default_signals() {
    struct {
        void* handler;
        unsigned long flags;
        void* restorer;
        KernelSigset mask;
    } default_action{};
    for (int signal = 1; signal <= static_cast<int>(8 * sizeof(KernelSigset)); ++signal) {
        (void)call(SYS_rt_sigaction, signal, &default_action, nullptr, sizeof(KernelSigset));
    }
}

// The name a child takes until its exec (/proc/<pid>/comm, what `ps` and `top` show, the kernel
// keeping the first 15 bytes): the last part of the program's path. A child held before its exec
// (its program or folder on a file system that stopped answering) so shows as the program it is
// starting, not as the process that started it. Read-only: safe in a child in our memory.
inline const char* program_name(const char* path) {
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '/' && at[1] != '\0') {
            name = at + 1;
        }
    }
    return name;
}

inline void name_this_process(const char* name) {
    (void)call(SYS_prctl, PR_SET_NAME, name);
}

[[noreturn]] inline void exit_now(int code) {
    for (;;) {
        (void)call(SYS_exit_group, code);
    }
}

// Reports `error` (a positive errno) on `report` and ends the child.
[[noreturn]] inline void report_and_exit(int report, long error) {
    const int value = static_cast<int>(error < 0 ? -error : error);
    (void)call(SYS_write, report, &value, sizeof value);
    exit_now(127);
}

// Starts `run(argument)` in a child that shares our memory, on the stack that ends at
// `stack_top`, with `flags` added to CLONE_VM (CLONE_PARENT, say; CLONE_PARENT_SETTID writes
// the pid to `parent_tid`). Its pid, or -1 with errno.
inline pid_t start(int (*run)(void*), void* argument, void* stack_top, int flags,
                   pid_t* parent_tid = nullptr) {
    return ::clone(run, stack_top, CLONE_VM | SIGCHLD | flags, argument, parent_tid);
}

} // namespace tessaline::shared_memory_start
