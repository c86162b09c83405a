// Preloaded into a test program, this makes the kernel refuse every execveat with EACCES, as a
// seccomp profile does that refuses to run a program from an in-memory file (so do an allow-list
// of programs or a security module). execve is left alone.

#include "seccomp_refusal.h"

#include <cerrno>
#include <sys/syscall.h>

namespace {

__attribute__((constructor)) void refuse_execveat() {
    tessaline::preload::refuse(SYS_execveat, EACCES);
}

} // namespace
