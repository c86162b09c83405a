#pragma once

// Installs, as a preloaded library loads (before the program starts a thread, so that every
// thread and every child it starts has it), a seccomp filter that makes the kernel answer one
// system call with an error, as a system's seccomp profile or an older kernel would.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

namespace tessaline::preload {

#if defined(__x86_64__)
inline constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

// Fails system call `number` with `error`; when `flag` is not 0, only calls whose argument
// `argument` has that bit set (its low 32 bits, on a little-endian machine).
inline void refuse(long number, int error, unsigned argument = 0, unsigned flag = 0) {
    // With no flag to look for, both ways lead to the refusal.
    const auto past_refusal = static_cast<__u8>(flag == 0 ? 0 : 1);
    const auto low_word_of = [](unsigned index) {
        return static_cast<unsigned>(offsetof(seccomp_data, args) + index * sizeof(__u64));
    };
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word_of(argument)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flag, 0, past_refusal),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("preload: the seccomp filter could not be installed");
        std::_Exit(125);
    }
}

} // namespace tessaline::preload
