// Preloaded into a test program, this makes the kernel answer close_range as Linux before 5.11
// does when asked to mark the range close-on-exec (CLOSE_RANGE_CLOEXEC): EINVAL. Closing a
// range still works.

#include "seccomp_refusal.h"

#include <cerrno>
#include <sys/syscall.h>

namespace {

constexpr unsigned kCloseRangeCloexec = 1U << 2;

__attribute__((constructor)) void refuse_close_on_exec_ranges() {
    tessaline::preload::refuse(SYS_close_range, EINVAL, 2, kCloseRangeCloexec);
}

} // namespace
